import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { THEME_STORAGE_KEY } from "./theme";
import { ThemeProvider } from "./ThemeProvider";
import { ThemeToggle } from "./ThemeToggle";

afterEach(() => document.documentElement.removeAttribute("data-theme"));

function renderToggle(form: "full" | "compact") {
  return render(
    <ThemeProvider>
      <ThemeToggle form={form} />
    </ThemeProvider>,
  );
}

describe("ThemeToggle", () => {
  it.each([
    ["full", "light", "Тёмная тема", "Тёмная тема"],
    ["full", "dark", "Светлая тема", "Светлая тема"],
    ["compact", "light", "Тёмная", "Тёмная тема"],
    ["compact", "dark", "Светлая", "Светлая тема"],
  ] as const)("%s form in the %s theme reads %j with tooltip %j", (form, theme, text, tooltip) => {
    window.localStorage.setItem(THEME_STORAGE_KEY, theme);
    renderToggle(form);
    const button = screen.getByRole("button", { name: tooltip });
    expect(button).toHaveTextContent(new RegExp(`^${text}$`));
    expect(button).toHaveAttribute("title", tooltip);
  });

  it("switches the theme, shows it on the root and remembers it", async () => {
    renderToggle("full");
    expect(document.documentElement).toHaveAttribute("data-theme", "light");

    await userEvent.click(screen.getByRole("button", { name: "Тёмная тема" }));
    expect(document.documentElement).toHaveAttribute("data-theme", "dark");
    expect(window.localStorage.getItem(THEME_STORAGE_KEY)).toBe("dark");

    await userEvent.click(screen.getByRole("button", { name: "Светлая тема" }));
    expect(document.documentElement).toHaveAttribute("data-theme", "light");
    expect(window.localStorage.getItem(THEME_STORAGE_KEY)).toBe("light");
  });

  it("starts in the light theme and stores it when the stored value is unknown", () => {
    window.localStorage.setItem(THEME_STORAGE_KEY, "midnight");
    renderToggle("full");
    expect(document.documentElement).toHaveAttribute("data-theme", "light");
    expect(window.localStorage.getItem(THEME_STORAGE_KEY)).toBe("light");
  });
});
