/** The page geometry of the PDF form and the pure rules that cut a table into pages. */

/** A4 landscape with 10 mm margins: the printable area is 277 × 190 mm. */
export const PDF_PAGE = {
  format: "a4",
  orientation: "landscape",
  unit: "mm",
  marginMm: 10,
  printableWidthMm: 277,
  printableHeightMm: 190,
} as const;

/** The heading above the table on the first page, whatever the report's title. */
export const PDF_HEADING = "Отчёт Ordavin";

/** Twice the display resolution, as JPEG of quality 0.95. */
export const PDF_RASTER = { scale: 2, jpegQuality: 0.95 } as const;

/** CSS pixels per millimetre (96 px to the inch). */
export const PX_PER_MM = 96 / 25.4;

/** The printable width in CSS px: the width the table is laid out at. */
export const PRINTABLE_WIDTH_PX = PDF_PAGE.printableWidthMm * PX_PER_MM;

/** One page's picture in device pixels: the printable area at the raster scale, whole pixels. */
export const PAGE_IMAGE = {
  width: Math.round(PRINTABLE_WIDTH_PX * PDF_RASTER.scale),
  height: Math.floor(PDF_PAGE.printableHeightMm * PX_PER_MM * PDF_RASTER.scale),
} as const;

/** The height a page's content may take, in CSS px, so that its picture fits one page. */
export const PRINTABLE_HEIGHT_PX = PAGE_IMAGE.height / PDF_RASTER.scale;

export interface RowRange {
  start: number;
  end: number;
}

/**
 * The rows that fill one page from `start` on, by their measured heights: as many whole rows as
 * fit in `budget` pixels, and at least one, so that a row taller than a page still gets a page.
 * A table without rows gives one page holding the header row alone.
 */
export function rowsForPage(
  rowHeights: readonly number[],
  start: number,
  budget: number,
): RowRange {
  let end = start;
  let used = 0;
  while (end < rowHeights.length && (end === start || used + rowHeights[end] <= budget)) {
    used += rowHeights[end];
    end += 1;
  }
  return { start, end };
}

/**
 * The slices of a rendered page image as high as the printable area: one for a page that fits,
 * several for a single row taller than a page. Heights in device pixels.
 */
export function imageSlices(imageHeight: number, sliceHeight: number): RowRange[] {
  const slices: RowRange[] = [];
  for (let top = 0; top < imageHeight; top += sliceHeight) {
    slices.push({ start: top, end: Math.min(imageHeight, top + sliceHeight) });
  }
  return slices.length > 0 ? slices : [{ start: 0, end: 0 }];
}
