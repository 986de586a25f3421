import { useCallback, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { applyTheme, nextTheme, readStoredTheme, type Theme } from "./theme";
import { ThemeContext } from "./themeContext";

/** Holds the one theme of the program run and keeps the root attribute and the store in step. */
export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setTheme] = useState<Theme>(readStoredTheme);

  // A layout effect, so the first frame after a change is already drawn in the new colours.
  useLayoutEffect(() => applyTheme(theme), [theme]);

  const toggleTheme = useCallback(() => setTheme((current) => nextTheme(current)), []);
  const value = useMemo(() => ({ theme, setTheme, toggleTheme }), [theme, toggleTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
