import { useContext } from "react";
import { ThemeContext, type ThemeState } from "./themeContext";

/** The program's theme with `setTheme` and `toggleTheme`. */
export function useTheme(): ThemeState {
  const state = useContext(ThemeContext);
  if (!state) throw new Error("useTheme must be used within ThemeProvider");
  return state;
}
