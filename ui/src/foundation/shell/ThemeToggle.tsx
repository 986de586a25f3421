import { Moon, Sun } from "lucide-react";
import { Button } from "../widgets/Button";
import { useTheme } from "./useTheme";

interface ThemeToggleProps {
  /** "full" on the login screen, "compact" in the main header. */
  form?: "full" | "compact";
}

/** Switches the colour theme; its text names the theme a click switches to. */
export function ThemeToggle({ form = "full" }: ThemeToggleProps) {
  const { theme, toggleTheme } = useTheme();
  const toLight = theme === "dark";
  const fullText = toLight ? "Светлая тема" : "Тёмная тема";
  const shortText = toLight ? "Светлая" : "Тёмная";
  const Icon = toLight ? Sun : Moon;
  return (
    <Button
      type="button"
      variant={form === "full" ? "secondary" : "ghost"}
      size="sm"
      title={fullText}
      aria-label={fullText}
      onClick={toggleTheme}
      className="theme-toggle"
    >
      <Icon size={16} aria-hidden="true" />
      {form === "full" ? fullText : shortText}
    </Button>
  );
}
