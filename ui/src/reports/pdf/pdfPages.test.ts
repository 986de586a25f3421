import { describe, expect, it } from "vitest";
import { PDF_HEADING, PRINTABLE_HEIGHT_PX, PRINTABLE_WIDTH_PX } from "./pdfLayout";
import { pageHeight, paginate, paintPage } from "./pdfPages";
import { layoutTable } from "./tableLayout";

const measure = (text: string) => [...text].length * 6;
const HEADERS = ["<Код>", "Название"];

function register(count: number, name = (i: number) => `Партия ${i}`) {
  return Array.from({ length: count }, (_, i) => [`R-${i}`, name(i)]);
}

/** A 2D context that records the texts drawn and where. */
function recordingContext() {
  const texts: { text: string; y: number }[] = [];
  let shift = 0;
  const context = {
    fillStyle: "",
    font: "",
    textAlign: "",
    textBaseline: "",
    fillRect: () => undefined,
    save: () => undefined,
    restore: () => undefined,
    translate: (_x: number, y: number) => {
      shift += y;
    },
    fillText: (text: string, _x: number, y: number) => texts.push({ text, y: y + shift }),
  };
  return { context: context as unknown as CanvasRenderingContext2D, texts };
}

describe("paginate", () => {
  it("cuts a long register between rows into pages that fit, covering every row once", () => {
    const rows = register(300, (i) => (i % 9 === 0 ? "длинное название ".repeat(12) : "x"));
    const layout = layoutTable(HEADERS, rows, PRINTABLE_WIDTH_PX, measure);
    const pages = paginate(layout);
    expect(pages.length).toBeGreaterThan(5);
    expect(pages.map((page) => page.heading)).toEqual(pages.map((_, i) => i === 0));
    expect(pages[0].start).toBe(0);
    expect(pages.at(-1)?.end).toBe(rows.length);
    for (const [i, page] of pages.entries()) {
      if (i > 0) expect(page.start).toBe(pages[i - 1].end);
      expect(page.end).toBeGreaterThan(page.start);
      expect(pageHeight(layout, page)).toBeLessThanOrEqual(PRINTABLE_HEIGHT_PX);
    }
    // Every page but the last is full: the next row would not have fitted.
    for (const page of pages.slice(0, -1)) {
      const next = layout.rowHeights[page.end];
      expect(pageHeight(layout, page) + next).toBeGreaterThan(PRINTABLE_HEIGHT_PX);
    }
  });

  it("gives an empty table one page with the header row, and a too tall row a page of its own", () => {
    const empty = layoutTable(HEADERS, [], PRINTABLE_WIDTH_PX, measure);
    expect(paginate(empty)).toEqual([{ start: 0, end: 0, heading: true }]);
    const tall = layoutTable(
      HEADERS,
      [
        ["a", "слово ".repeat(20000)],
        ["b", "c"],
      ],
      300,
      measure,
    );
    const pages = paginate(tall);
    expect(pages.map(({ start, end }) => [start, end])).toEqual([
      [0, 1],
      [1, 2],
    ]);
    expect(pageHeight(tall, pages[0])).toBeGreaterThan(PRINTABLE_HEIGHT_PX);
  });
});

describe("paintPage", () => {
  it("draws the heading on the first page only, the header row on every page, texts as written", () => {
    const rows = [["a &lt; b", "A & B <c>"], ...register(200)];
    const layout = layoutTable(HEADERS, rows, PRINTABLE_WIDTH_PX, measure);
    const [first, second] = paginate(layout);
    const one = recordingContext();
    paintPage(one.context, layout, first, 0, PRINTABLE_HEIGHT_PX);
    const firstTexts = one.texts.map(({ text }) => text);
    expect(firstTexts.slice(0, 3)).toEqual([PDF_HEADING, "<Код>", "Название"]);
    expect(firstTexts).toContain("a &lt; b");
    expect(firstTexts).toContain("A & B <c>");
    const two = recordingContext();
    paintPage(two.context, layout, second, 0, PRINTABLE_HEIGHT_PX);
    const secondTexts = two.texts.map(({ text }) => text);
    expect(secondTexts.slice(0, 2)).toEqual(["<Код>", "Название"]);
    expect(secondTexts).not.toContain(PDF_HEADING);
    expect(secondTexts).toContain(`R-${second.start - 1}`);
    expect(two.texts.every(({ y }) => y > 0 && y < PRINTABLE_HEIGHT_PX)).toBe(true);
  });

  it("shifts a lower slice of a page taller than the printable area into view", () => {
    const layout = layoutTable(HEADERS, [["a", "слово ".repeat(5000)]], 300, measure);
    const [page] = paginate(layout);
    const slice = recordingContext();
    paintPage(slice.context, layout, page, 2 * PRINTABLE_HEIGHT_PX, PRINTABLE_HEIGHT_PX);
    const seen = slice.texts.filter(({ y }) => y >= 0 && y <= PRINTABLE_HEIGHT_PX);
    expect(seen.length).toBeGreaterThan(10);
    expect(seen.every(({ text }) => text.startsWith("слово"))).toBe(true);
  });
});
