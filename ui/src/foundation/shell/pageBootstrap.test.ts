import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it, vi } from "vitest";

const here = dirname(fileURLToPath(import.meta.url));
const themeScript = readFileSync(resolve(here, "../../../public/theme.js"), "utf8");
const page = readFileSync(resolve(here, "../../../index.html"), "utf8");

function runThemeScript() {
  document.documentElement.removeAttribute("data-theme");
  new Function(themeScript)();
  return document.documentElement.getAttribute("data-theme");
}

describe("the page's theme script", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    ["dark", "dark"],
    ["light", "light"],
    ["Dark", "light"],
    ["blue", "light"],
    [null, "light"],
  ])("turns the stored %j into the %s theme", (stored, theme) => {
    if (stored !== null) window.localStorage.setItem("ordavin.theme", stored);
    expect(runThemeScript()).toBe(theme);
  });

  it("falls back to the light theme when the store cannot be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(runThemeScript()).toBe("light");
  });

  it("runs from the head, before the interface script, as a file the page's policy allows", () => {
    const head = page.slice(page.indexOf("<head>"), page.indexOf("</head>"));
    expect(head.indexOf('<script src="/theme.js"></script>')).toBeGreaterThan(-1);
    expect(head.indexOf("/theme.js")).toBeLessThan(head.indexOf('type="module"'));
    expect(page).toContain("<title>Ordavin — Учёт отходов</title>");
    expect(page).toContain('<html lang="ru">');
    expect(page).not.toMatch(/<script>(?!<\/script>)/);
  });
});
