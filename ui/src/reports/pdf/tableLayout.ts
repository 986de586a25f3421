/**
 * The layout of a report table for the PDF form, worked out from text widths alone: column
 * widths like a browser's automatic table layout, every cell's text broken into lines at blanks,
 * and the height of every row. Widths come from a measuring function, so the same rules run
 * against a canvas in the PDF writer and against a fixed measure in tests.
 */

/** Width in CSS pixels of a text in a font (a canvas font text). */
export type MeasureText = (text: string, font: string) => number;

export const FONT_FAMILY = "Arial, sans-serif";
export const TEXT_SIZE_PX = 11;
export const HEADING_SIZE_PX = 16;
/** The line height a browser gives these fonts by default ("normal"). */
export const LINE_HEIGHT_RATIO = 1.15;
export const HEADING_MARGIN_PX = 12;
export const HEADER_PADDING_PX = 6;
export const VALUE_PADDING_PX = 5;
/** Collapsed borders: one line of 1 px between neighbouring cells and around the table. */
export const BORDER_PX = 1;

export const VALUE_FONT = `${TEXT_SIZE_PX}px ${FONT_FAMILY}`;
export const HEADER_FONT = `bold ${TEXT_SIZE_PX}px ${FONT_FAMILY}`;
export const HEADING_FONT = `bold ${HEADING_SIZE_PX}px ${FONT_FAMILY}`;
export const LINE_HEIGHT_PX = TEXT_SIZE_PX * LINE_HEIGHT_RATIO;
/** Height of the heading with its bottom margin, above the table on the first page. */
export const HEADING_BLOCK_PX = HEADING_SIZE_PX * LINE_HEIGHT_RATIO + HEADING_MARGIN_PX;

export interface TableLayout {
  /** Width of each column in px, its left border line included. */
  columnWidths: number[];
  headerLines: string[][];
  headerHeight: number;
  /** The lines of every cell, row by row. */
  rowLines: string[][][];
  rowHeights: number[];
}

/** Words of a cell as a browser shows them: runs of blanks collapse, none at either end. */
export function cellWords(text: string | null | undefined): string[] {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? [] : trimmed.split(/\s+/u);
}

class Measurer {
  private readonly cache = new Map<string, Map<string, number>>();

  constructor(private readonly measure: MeasureText) {}

  width(text: string, font: string): number {
    let widths = this.cache.get(font);
    if (!widths) {
      widths = new Map();
      this.cache.set(font, widths);
    }
    let width = widths.get(text);
    if (width === undefined) {
      width = this.measure(text, font);
      widths.set(text, width);
    }
    return width;
  }

  /** Width of the words on one line, a blank between each two. */
  lineWidth(words: readonly string[], font: string): number {
    if (words.length === 0) return 0;
    const blanks = (words.length - 1) * this.width(" ", font);
    return words.reduce((sum, word) => sum + this.width(word, font), blanks);
  }
}

/** Cuts a word wider than a line into pieces that fit, character by character. */
function splitLongWord(word: string, width: number, font: string, measurer: Measurer): string[] {
  const pieces: string[] = [];
  let piece = "";
  for (const character of word) {
    if (piece !== "" && measurer.width(piece + character, font) > width) {
      pieces.push(piece);
      piece = "";
    }
    piece += character;
  }
  if (piece !== "") pieces.push(piece);
  return pieces;
}

/** Breaks a cell's text into lines no wider than `width`, at blanks where it can. */
export function wrapText(
  text: string | null | undefined,
  width: number,
  font: string,
  measure: MeasureText,
): string[] {
  return wrapWords(cellWords(text), width, font, new Measurer(measure));
}

function wrapWords(words: string[], width: number, font: string, measurer: Measurer): string[] {
  const lines: string[] = [];
  let line = "";
  let lineWidth = 0;
  const blank = measurer.width(" ", font);
  for (const word of words) {
    const wordWidth = measurer.width(word, font);
    if (line !== "" && lineWidth + blank + wordWidth <= width) {
      line += ` ${word}`;
      lineWidth += blank + wordWidth;
      continue;
    }
    if (line !== "") lines.push(line);
    if (wordWidth <= width) {
      line = word;
      lineWidth = wordWidth;
      continue;
    }
    const pieces = splitLongWord(word, width, font, measurer);
    line = pieces.pop() ?? "";
    lines.push(...pieces);
    lineWidth = measurer.width(line, font);
  }
  if (line !== "") lines.push(line);
  return lines;
}

interface ColumnNeeds {
  /** The widest word, padding and border included: below it a word must be cut. */
  min: number;
  /** The widest text on one line, padding and border included. */
  max: number;
}

function columnNeeds(
  headers: readonly string[],
  rows: readonly (readonly (string | null | undefined)[])[],
  measurer: Measurer,
): ColumnNeeds[] {
  const needs = headers.map((header) => {
    const words = cellWords(header);
    const extra = 2 * HEADER_PADDING_PX + BORDER_PX;
    const widest = Math.max(0, ...words.map((word) => measurer.width(word, HEADER_FONT)));
    return { min: widest + extra, max: measurer.lineWidth(words, HEADER_FONT) + extra };
  });
  const extra = 2 * VALUE_PADDING_PX + BORDER_PX;
  for (const row of rows) {
    needs.forEach((need, column) => {
      const words = cellWords(row[column]);
      let widest = 0;
      for (const word of words) widest = Math.max(widest, measurer.width(word, VALUE_FONT));
      need.min = Math.max(need.min, widest + extra);
      need.max = Math.max(need.max, measurer.lineWidth(words, VALUE_FONT) + extra);
    });
  }
  return needs;
}

function unsettled(widths: readonly (number | undefined)[]): number[] {
  return [...widths.keys()].filter((column) => widths[column] === undefined);
}

/**
 * Shares the table's width among its columns. When every text fits on one line, each column
 * gets its widest text and the rest is shared in that proportion. Otherwise the narrow columns
 * (those whose widest text fits a fair share of what is left) keep their text on one line, and
 * the wide ones share the rest beyond their widest words in proportion to their extra text;
 * when even the widest words do not fit, the width is shared in their proportion and long words
 * are cut.
 */
export function columnWidths(needs: readonly ColumnNeeds[], tableWidth: number): number[] {
  const available = tableWidth - BORDER_PX;
  const sum = (values: number[]) => values.reduce((total, value) => total + value, 0);
  const maxTotal = sum(needs.map((need) => need.max));
  if (needs.length === 0) return [];
  if (maxTotal <= available) {
    return needs.map(({ max }) => max + (available - maxTotal) * (max / maxTotal));
  }
  const widths: (number | undefined)[] = needs.map(() => undefined);
  let left = available;
  for (let settled = true; settled;) {
    settled = false;
    const open = unsettled(widths);
    const share = left / open.length;
    for (const column of open) {
      if (needs[column].max <= share) {
        widths[column] = needs[column].max;
        left -= needs[column].max;
        settled = true;
      }
    }
  }
  const wide = unsettled(widths);
  const minTotal = sum(wide.map((column) => needs[column].min));
  const extraTotal = sum(wide.map((column) => needs[column].max - needs[column].min));
  for (const column of wide) {
    const { min, max } = needs[column];
    widths[column] =
      minTotal <= left && extraTotal > 0
        ? min + (left - minTotal) * ((max - min) / extraTotal)
        : left * (min / minTotal);
  }
  return widths.map((width) => width ?? 0);
}

function rowHeight(lines: readonly string[][], padding: number): number {
  const lineCount = Math.max(1, ...lines.map((cell) => cell.length));
  return lineCount * LINE_HEIGHT_PX + 2 * padding + BORDER_PX;
}

/** Lays the table out at `tableWidth` px: column widths, every cell's lines and row heights. */
export function layoutTable(
  headers: readonly string[],
  rows: readonly (readonly (string | null | undefined)[])[],
  tableWidth: number,
  measure: MeasureText,
): TableLayout {
  const measurer = new Measurer(measure);
  const widths = columnWidths(columnNeeds(headers, rows, measurer), tableWidth);
  const textWidth = (column: number, padding: number) =>
    Math.max(1, widths[column] - BORDER_PX - 2 * padding);
  const headerLines = headers.map((header, column) =>
    wrapWords(cellWords(header), textWidth(column, HEADER_PADDING_PX), HEADER_FONT, measurer),
  );
  const rowLines = rows.map((row) =>
    headers.map((_, column) =>
      wrapWords(cellWords(row[column]), textWidth(column, VALUE_PADDING_PX), VALUE_FONT, measurer),
    ),
  );
  return {
    columnWidths: widths,
    headerLines,
    headerHeight: rowHeight(headerLines, HEADER_PADDING_PX),
    rowLines,
    rowHeights: rowLines.map((lines) => rowHeight(lines, VALUE_PADDING_PX)),
  };
}
