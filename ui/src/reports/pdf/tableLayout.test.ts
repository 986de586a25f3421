import { describe, expect, it } from "vitest";
import {
  BORDER_PX,
  columnWidths,
  layoutTable,
  LINE_HEIGHT_PX,
  VALUE_FONT,
  VALUE_PADDING_PX,
  wrapText,
} from "./tableLayout";

/** Every character 6 px wide, in every font. */
const measure = (text: string) => [...text].length * 6;

describe("wrapText", () => {
  it.each([
    ["an empty or blank text has no lines", "  ", 60, []],
    ["absent text has no lines", null, 60, []],
    ["a text that fits stays on one line", "ab cd", 60, ["ab cd"]],
    ["breaks at blanks, runs of blanks collapse", "aaaa   bbbb\n cc", 50, ["aaaa", "bbbb cc"]],
    ["a word wider than the line is cut", "abcdefghijkl x", 30, ["abcde", "fghij", "kl x"]],
    ["cuts by characters, not by UTF-16 units", "😀😀😀", 12, ["😀😀", "😀"]],
  ])("%s", (_, text, width, lines) => {
    expect(wrapText(text, width, VALUE_FONT, measure)).toEqual(lines);
  });
});

describe("columnWidths", () => {
  const total = (widths: number[]) => widths.reduce((sum, width) => sum + width, 0);

  it("gives every column its widest text and shares the rest in proportion", () => {
    const widths = columnWidths(
      [
        { min: 10, max: 100 },
        { min: 10, max: 300 },
      ],
      801,
    );
    expect(widths).toEqual([200, 600]);
  });

  it("keeps narrow columns on one line and lets the wide one take the rest", () => {
    const widths = columnWidths(
      [
        { min: 40, max: 80 },
        { min: 60, max: 2000 },
        { min: 30, max: 90 },
      ],
      501,
    );
    expect(widths).toEqual([80, 330, 90]);
  });

  it("shares by the widest words when even they do not fit", () => {
    const widths = columnWidths(
      [
        { min: 300, max: 400 },
        { min: 100, max: 100 },
        { min: 600, max: 900 },
      ],
      501,
    );
    expect(total(widths)).toBeCloseTo(500);
    expect(widths[2]).toBeCloseTo(2 * widths[0]);
  });
});

describe("layoutTable", () => {
  it("wraps cells in their columns and makes a row as high as its tallest cell", () => {
    const layout = layoutTable(
      ["Код", "Название"],
      [
        ["A-1", "short"],
        ["A-2", "a name long enough to need several lines in its column"],
        [null, undefined],
      ],
      200,
      measure,
    );
    expect(total(layout.columnWidths)).toBeCloseTo(200 - BORDER_PX);
    const oneLine = LINE_HEIGHT_PX + 2 * VALUE_PADDING_PX + BORDER_PX;
    expect(layout.rowHeights[0]).toBeCloseTo(oneLine);
    expect(layout.rowLines[1][1].length).toBeGreaterThan(1);
    expect(layout.rowHeights[1]).toBeCloseTo(
      oneLine + (layout.rowLines[1][1].length - 1) * LINE_HEIGHT_PX,
    );
    expect(layout.rowLines[2]).toEqual([[], []]);
    expect(layout.rowHeights[2]).toBeCloseTo(oneLine);
    for (const [column, lines] of layout.rowLines[1].entries()) {
      for (const line of lines) {
        expect(measure(line)).toBeLessThanOrEqual(
          layout.columnWidths[column] - 2 * VALUE_PADDING_PX,
        );
      }
    }
  });

  function total(widths: number[]) {
    return widths.reduce((sum, width) => sum + width, 0);
  }
});
