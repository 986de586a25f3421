import { afterEach, describe, expect, it, vi } from "vitest";
import { applyTheme, nextTheme, readStoredTheme, THEME_STORAGE_KEY } from "./theme";

afterEach(() => document.documentElement.removeAttribute("data-theme"));

describe("readStoredTheme", () => {
  it.each([
    ["dark", "dark"],
    ["light", "light"],
    ["Dark", "light"],
    [" dark", "light"],
    ["blue", "light"],
    ["", "light"],
  ])("stored %j gives %s", (stored, expected) => {
    window.localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(readStoredTheme()).toBe(expected);
  });

  it("gives light when nothing is stored", () => {
    expect(readStoredTheme()).toBe("light");
  });

  it("gives light when the store cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(readStoredTheme()).toBe("light");
  });
});

describe("applyTheme", () => {
  it("sets the root attribute and stores the theme", () => {
    applyTheme("dark");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(window.localStorage.getItem(THEME_STORAGE_KEY)).toBe("dark");
  });

  it("still shows the theme when the store refuses the write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(() => applyTheme("dark")).not.toThrow();
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });
});

describe("nextTheme", () => {
  it.each([
    ["light", "dark"],
    ["dark", "light"],
    ["sepia", "light"],
  ])("%s switches to %s", (from, to) => {
    expect(nextTheme(from)).toBe(to);
  });
});
