import type { ProgressListener } from "../exportProgress";
import type { ReportTable } from "../reportText";
import type { PdfJob, PdfWorkerMessage } from "./pdfProtocol";

/**
 * The PDF writer, loaded on first use: the pages are laid out, painted and compressed in a
 * worker of their own, so a register of thousands of rows never holds up the window; the
 * window only hears how many rows and pages are done.
 */
export function renderPdfReport(
  table: ReportTable,
  onProgress?: ProgressListener,
): Promise<Uint8Array> {
  const worker = new Worker(new URL("./pdfWorker.ts", import.meta.url), { type: "module" });
  const rowsTotal = table.rows.length;
  const written = new Promise<Uint8Array>((resolve, reject) => {
    worker.onmessage = ({ data }: MessageEvent<PdfWorkerMessage>) => {
      switch (data.type) {
        case "progress":
          onProgress?.({
            phase: "building",
            rowsDone: data.rowsDone,
            rowsTotal,
            pages: data.pages,
          });
          return;
        case "done":
          resolve(new Uint8Array(data.bytes));
          return;
        case "error":
          reject(new Error(data.message));
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      reject(new Error(event.message || "Не удалось запустить запись PDF"));
    };
  });
  const job: PdfJob = { table };
  worker.postMessage(job);
  return written.finally(() => worker.terminate());
}
