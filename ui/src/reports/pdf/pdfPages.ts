import { PDF_HEADING, PRINTABLE_HEIGHT_PX, rowsForPage, type RowRange } from "./pdfLayout";
import {
  BORDER_PX,
  HEADER_FONT,
  HEADER_PADDING_PX,
  HEADING_BLOCK_PX,
  HEADING_FONT,
  HEADING_SIZE_PX,
  LINE_HEIGHT_PX,
  LINE_HEIGHT_RATIO,
  VALUE_FONT,
  VALUE_PADDING_PX,
  type TableLayout,
} from "./tableLayout";

/**
 * The pages of the PDF form: which rows each holds, and how a page is painted on a canvas. Every
 * page carries the header row; the first also the heading. Pages are cut between rows.
 */

const TEXT_COLOUR = "#1f2937";
const BORDER_COLOUR = "#cccccc";
const HEADER_BACKGROUND = "#ebe6f7";

export interface PageRows extends RowRange {
  heading: boolean;
}

function headHeight(layout: TableLayout, heading: boolean): number {
  return (heading ? HEADING_BLOCK_PX : 0) + layout.headerHeight;
}

/** The rows of every page: as many whole rows as fit under the heading or the header row. */
export function paginate(layout: TableLayout): PageRows[] {
  const pages: PageRows[] = [];
  let start = 0;
  do {
    const heading = pages.length === 0;
    const budget = PRINTABLE_HEIGHT_PX - headHeight(layout, heading) - BORDER_PX;
    const range = rowsForPage(layout.rowHeights, start, budget);
    pages.push({ ...range, heading });
    start = range.end;
  } while (start < layout.rowHeights.length);
  return pages;
}

/** Height of a page's content in CSS px; above the printable height only for a very tall row. */
export function pageHeight(layout: TableLayout, page: PageRows): number {
  let height = headHeight(layout, page.heading) + BORDER_PX;
  for (let row = page.start; row < page.end; row += 1) height += layout.rowHeights[row];
  return height;
}

type Context2D = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;

/** Left edges of the columns, and the table's right edge, on whole CSS pixels. */
function columnEdges(layout: TableLayout): number[] {
  const edges = [0];
  let x = 0;
  for (const width of layout.columnWidths) {
    x += width;
    edges.push(Math.round(x));
  }
  return edges;
}

interface Band {
  top: number;
  height: number;
  lines: string[][];
  padding: number;
  header: boolean;
}

function paintBand(context: Context2D, band: Band, edges: readonly number[]) {
  const right = edges[edges.length - 1] + BORDER_PX;
  if (band.header) {
    context.fillStyle = HEADER_BACKGROUND;
    context.fillRect(0, band.top, right, band.height);
  }
  context.fillStyle = BORDER_COLOUR;
  context.fillRect(0, band.top, right, BORDER_PX);
  for (const edge of edges) context.fillRect(edge, band.top, BORDER_PX, band.height);
  context.fillStyle = TEXT_COLOUR;
  context.font = band.header ? HEADER_FONT : VALUE_FONT;
  context.textAlign = band.header ? "center" : "left";
  const inner = band.height - BORDER_PX;
  band.lines.forEach((lines, column) => {
    const left = edges[column] + BORDER_PX;
    const x = band.header ? (left + edges[column + 1]) / 2 : left + band.padding;
    // Cells are centred vertically in their row, as a table's cells are by default.
    const top = band.top + BORDER_PX + (inner - lines.length * LINE_HEIGHT_PX) / 2;
    lines.forEach((line, index) => {
      context.fillText(line, x, top + (index + 0.5) * LINE_HEIGHT_PX);
    });
  });
}

/**
 * Paints a page's content from `offset` CSS px down on a context scaled to CSS px, white
 * underneath. Rows outside the visible height are skipped.
 */
export function paintPage(
  context: Context2D,
  layout: TableLayout,
  page: PageRows,
  offset: number,
  visibleHeight: number,
) {
  const edges = columnEdges(layout);
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, edges[edges.length - 1] + BORDER_PX, visibleHeight);
  context.save();
  context.translate(0, -offset);
  context.textBaseline = "middle";
  let y = 0;
  if (page.heading) {
    context.fillStyle = TEXT_COLOUR;
    context.font = HEADING_FONT;
    context.textAlign = "left";
    context.fillText(PDF_HEADING, 0, (HEADING_SIZE_PX * LINE_HEIGHT_RATIO) / 2);
    y = HEADING_BLOCK_PX;
  }
  const bottom = offset + visibleHeight;
  const header = layout.headerHeight;
  paintBand(
    context,
    { top: y, height: header, lines: layout.headerLines, padding: HEADER_PADDING_PX, header: true },
    edges,
  );
  y += header;
  for (let row = page.start; row < page.end && y < bottom; row += 1) {
    const height = layout.rowHeights[row];
    if (y + height >= offset) {
      paintBand(
        context,
        { top: y, height, lines: layout.rowLines[row], padding: VALUE_PADDING_PX, header: false },
        edges,
      );
    }
    y += height;
  }
  context.fillStyle = BORDER_COLOUR;
  context.fillRect(0, y, edges[edges.length - 1] + BORDER_PX, BORDER_PX);
  context.restore();
}
