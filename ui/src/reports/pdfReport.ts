import type { ProgressListener } from "./exportProgress";
import type { ReportTable } from "./reportText";

/** The PDF form of a report; the renderer and the PDF writer are loaded on first use. */
export async function pdfReportBytes(
  table: ReportTable,
  onProgress?: ProgressListener,
): Promise<Uint8Array> {
  const { renderPdfReport } = await import("./pdf/pdfWriter");
  return renderPdfReport(table, onProgress);
}
