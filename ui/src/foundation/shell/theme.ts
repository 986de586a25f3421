/** The two colour sets of the style sheet, chosen by `data-theme` on the document's root. */
export type Theme = "light" | "dark";

export const THEME_STORAGE_KEY = "ordavin.theme";

/** The stored theme when it is exactly "dark" or "light"; anything else, or no store, is light. */
export function readStoredTheme(): Theme {
  try {
    const stored = window.localStorage.getItem(THEME_STORAGE_KEY);
    return stored === "dark" ? "dark" : "light";
  } catch {
    return "light";
  }
}

/** Shows the theme on the root element and remembers it; a store that refuses is ignored. */
export function applyTheme(theme: Theme): void {
  document.documentElement.setAttribute("data-theme", theme);
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, theme);
  } catch {
    // The choice is simply not remembered.
  }
}

/** The theme a toggle switches to: "light" becomes "dark", anything else "light". */
export function nextTheme(theme: string): Theme {
  return theme === "light" ? "dark" : "light";
}
