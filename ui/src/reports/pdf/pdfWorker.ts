import { jsPDF } from "jspdf";
import { imageSlices, PAGE_IMAGE, PDF_PAGE, PDF_RASTER, PRINTABLE_WIDTH_PX } from "./pdfLayout";
import { pageHeight, paginate, paintPage, type PageRows } from "./pdfPages";
import type { PdfJob, PdfWorkerMessage } from "./pdfProtocol";
import { layoutTable, type TableLayout } from "./tableLayout";

/**
 * Writes the PDF form away from the window's thread: lays the table out, paints each page on a
 * canvas of one page's size, compresses it to JPEG and adds it to the PDF, reporting every page
 * done. The window stays free however long the register is, and no canvas is larger than a page.
 */

interface WorkerScope {
  onmessage: ((event: MessageEvent<PdfJob>) => void) | null;
  postMessage(message: PdfWorkerMessage, transfer?: Transferable[]): void;
}

const scope = globalThis as unknown as WorkerScope;

function pageCanvas(): { canvas: OffscreenCanvas; context: OffscreenCanvasRenderingContext2D } {
  const canvas = new OffscreenCanvas(PAGE_IMAGE.width, PAGE_IMAGE.height);
  // A canvas kept in main memory: its pixels are read back for every page's JPEG.
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw new Error("Не удалось подготовить страницу отчёта");
  return { canvas, context };
}

function measurer(context: OffscreenCanvasRenderingContext2D) {
  return (text: string, font: string) => {
    context.font = font;
    return context.measureText(text).width;
  };
}

/** The JPEG pictures of one page's content: one, or several for a row taller than a page. */
async function* pageImages(
  canvas: OffscreenCanvas,
  context: OffscreenCanvasRenderingContext2D,
  layout: TableLayout,
  page: PageRows,
) {
  const { scale } = PDF_RASTER;
  const height = Math.ceil(pageHeight(layout, page) * scale);
  for (const slice of imageSlices(height, PAGE_IMAGE.height)) {
    const sliceHeight = Math.max(1, slice.end - slice.start);
    // Setting a size clears the canvas and its state.
    canvas.height = sliceHeight;
    context.setTransform(scale, 0, 0, scale, 0, 0);
    paintPage(context, layout, page, slice.start / scale, sliceHeight / scale);
    const blob = await canvas.convertToBlob({
      type: "image/jpeg",
      quality: PDF_RASTER.jpegQuality,
    });
    yield { bytes: new Uint8Array(await blob.arrayBuffer()), height: sliceHeight };
  }
}

async function writePdf({ table }: PdfJob): Promise<ArrayBuffer> {
  const { canvas, context } = pageCanvas();
  const layout = layoutTable(table.headers, table.rows, PRINTABLE_WIDTH_PX, measurer(context));
  const pdf = new jsPDF({
    orientation: PDF_PAGE.orientation,
    unit: PDF_PAGE.unit,
    format: PDF_PAGE.format,
  });
  let pdfPages = 0;
  for (const page of paginate(layout)) {
    for await (const image of pageImages(canvas, context, layout, page)) {
      if (pdfPages > 0) pdf.addPage(PDF_PAGE.format, PDF_PAGE.orientation);
      pdfPages += 1;
      const heightMm = (image.height / PAGE_IMAGE.width) * PDF_PAGE.printableWidthMm;
      // A name of its own for every picture spares the writer hashing its bytes.
      pdf.addImage(
        image.bytes,
        "JPEG",
        PDF_PAGE.marginMm,
        PDF_PAGE.marginMm,
        PDF_PAGE.printableWidthMm,
        heightMm,
        `page-${pdfPages}`,
        "NONE",
      );
    }
    scope.postMessage({ type: "progress", rowsDone: page.end, pages: pdfPages });
  }
  return pdf.output("arraybuffer");
}

scope.onmessage = (event) => {
  writePdf(event.data).then(
    (bytes) => scope.postMessage({ type: "done", bytes }, [bytes]),
    (failure: unknown) =>
      scope.postMessage({
        type: "error",
        message: failure instanceof Error ? failure.message : String(failure),
      }),
  );
};
