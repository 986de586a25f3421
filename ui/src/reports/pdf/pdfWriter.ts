import html2canvas from "html2canvas-pro";
import { jsPDF } from "jspdf";
import type { ProgressListener } from "../exportProgress";
import type { ReportTable } from "../reportText";
import { pdfFragmentHtml } from "./pdfFragment";
import {
  imageSlices,
  PAGE_SLACK_PX,
  PDF_PAGE,
  PDF_RASTER,
  PRINTABLE_HEIGHT_PX,
  rowsForPage,
} from "./pdfLayout";

/**
 * The PDF writer, loaded on first use. The table is laid out once to measure its columns and
 * rows, then rendered page by page: each page is a table of whole rows under the repeated header
 * row, small enough for any canvas, so a register of thousands of rows neither exceeds the
 * engine's canvas limits nor blocks the window for long.
 */

interface Measures {
  columnWidths: number[];
  rowHeights: number[];
  /** Height of everything above the first row on the first page (heading and header row). */
  firstPageHead: number;
  /** Height of the header row alone, above the rows of every later page. */
  pageHead: number;
}

/**
 * A frame of its own to lay the report out in: the application's styles cannot reach into it,
 * and the renderer copies only this small document instead of the whole window's.
 */
function createRenderFrame(): HTMLIFrameElement {
  const frame = document.createElement("iframe");
  frame.setAttribute("aria-hidden", "true");
  frame.tabIndex = -1;
  frame.style.cssText =
    "position: fixed; left: -30000px; top: 0; width: 1200px; height: 900px; border: 0; visibility: visible;";
  document.body.appendChild(frame);
  const doc = frame.contentDocument;
  if (!doc) throw new Error("Не удалось подготовить страницу отчёта");
  doc.open();
  doc.write(
    '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin: 0; background: #ffffff;"></body></html>',
  );
  doc.close();
  return frame;
}

function frameBody(frame: HTMLIFrameElement): HTMLElement {
  const body = frame.contentDocument?.body;
  if (!body) throw new Error("Не удалось подготовить страницу отчёта");
  return body;
}

/** Puts a fragment in the frame at the printable width and returns its outer element. */
function showFragment(body: HTMLElement, html: string): HTMLElement {
  body.innerHTML = `<div style="width: ${PDF_PAGE.printableWidthMm}mm;">${html}</div>`;
  return body.firstElementChild as HTMLElement;
}

function measure(body: HTMLElement, table: ReportTable): Measures {
  const fragment = showFragment(body, pdfFragmentHtml(table, { heading: true }));
  const top = fragment.getBoundingClientRect().top;
  const header = fragment.querySelector("thead")!.getBoundingClientRect();
  const columnWidths = [...fragment.querySelectorAll("thead th")].map(
    (cell) => cell.getBoundingClientRect().width,
  );
  const rowHeights = [...fragment.querySelectorAll("tbody tr")].map(
    (row) => row.getBoundingClientRect().height,
  );
  return {
    columnWidths,
    rowHeights,
    firstPageHead: header.bottom - top,
    pageHead: header.height,
  };
}

/** Shows one page and drops rows from its end until the page really fits the printable height. */
function showPage(
  body: HTMLElement,
  table: ReportTable,
  columnWidths: readonly number[],
  range: { start: number; end: number },
  heading: boolean,
): { element: HTMLElement; end: number } {
  let end = range.end;
  for (;;) {
    const rows = table.rows.slice(range.start, end);
    const element = showFragment(
      body,
      pdfFragmentHtml({ headers: table.headers, rows }, { heading, columnWidths }),
    );
    if (end - range.start <= 1 || element.getBoundingClientRect().height <= PRINTABLE_HEIGHT_PX) {
      return { element, end };
    }
    end -= 1;
  }
}

function jpegBytes(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => {
        if (!blob) {
          reject(new Error("Не удалось сжать страницу отчёта"));
          return;
        }
        blob.arrayBuffer().then((buffer) => resolve(new Uint8Array(buffer)), reject);
      },
      "image/jpeg",
      PDF_RASTER.jpegQuality,
    );
  });
}

function sliceCanvas(canvas: HTMLCanvasElement, top: number, bottom: number): HTMLCanvasElement {
  if (top === 0 && bottom === canvas.height) return canvas;
  const slice = document.createElement("canvas");
  slice.width = canvas.width;
  slice.height = bottom - top;
  slice.getContext("2d")!.drawImage(canvas, 0, -top);
  return slice;
}

/** Places a rendered page on as many PDF pages as its height needs, at the top-left margin. */
async function placePage(pdf: jsPDF, canvas: HTMLCanvasElement, firstPage: boolean) {
  const sliceHeight = Math.floor(PRINTABLE_HEIGHT_PX * PDF_RASTER.scale);
  let first = firstPage;
  for (const { start, end } of imageSlices(canvas.height, sliceHeight)) {
    if (!first) pdf.addPage(PDF_PAGE.format, PDF_PAGE.orientation);
    first = false;
    const heightMm = ((end - start) / canvas.width) * PDF_PAGE.printableWidthMm;
    const image = await jpegBytes(sliceCanvas(canvas, start, end));
    pdf.addImage(
      image,
      "JPEG",
      PDF_PAGE.marginMm,
      PDF_PAGE.marginMm,
      PDF_PAGE.printableWidthMm,
      heightMm,
    );
  }
}

const nextTurn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export async function renderPdfReport(
  table: ReportTable,
  onProgress?: ProgressListener,
): Promise<Uint8Array> {
  const frame = createRenderFrame();
  try {
    const body = frameBody(frame);
    const measures = measure(body, table);
    const pdf = new jsPDF({
      orientation: PDF_PAGE.orientation,
      unit: PDF_PAGE.unit,
      format: PDF_PAGE.format,
    });
    const budget = (head: number) => PRINTABLE_HEIGHT_PX - head - PAGE_SLACK_PX;
    const rowsTotal = table.rows.length;
    let start = 0;
    let pages = 0;
    do {
      const heading = pages === 0;
      const head = heading ? measures.firstPageHead : measures.pageHead;
      const range = rowsForPage(measures.rowHeights, start, budget(head));
      const page = showPage(body, table, measures.columnWidths, range, heading);
      const canvas = await html2canvas(page.element, {
        scale: PDF_RASTER.scale,
        backgroundColor: "#ffffff",
        logging: false,
      });
      await placePage(pdf, canvas, pages === 0);
      pages += 1;
      start = page.end;
      onProgress?.({ phase: "building", rowsDone: start, rowsTotal, pages });
      await nextTurn();
    } while (start < rowsTotal);
    return new Uint8Array(pdf.output("arraybuffer"));
  } finally {
    frame.remove();
  }
}
