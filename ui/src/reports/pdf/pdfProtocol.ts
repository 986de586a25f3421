import type { ReportTable } from "../reportText";

/** The messages between the window and the PDF writer's worker. */

export interface PdfJob {
  table: ReportTable;
}

export type PdfWorkerMessage =
  | { type: "progress"; rowsDone: number; pages: number }
  | { type: "done"; bytes: ArrayBuffer }
  | { type: "error"; message: string };
