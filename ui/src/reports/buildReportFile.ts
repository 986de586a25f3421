import type { ProgressListener } from "./exportProgress";
import { pdfReportBytes } from "./pdfReport";
import { reportFileName, utcDateText } from "./reportFileName";
import { reportTypeFor, type ExportFormatId } from "./reportFormats";
import type { ReportTable } from "./reportText";
import { spreadsheetReportBytes } from "./spreadsheetReport";
import { wordReportBytes } from "./wordReport";

/** How a report is filed; only an explicit false of `uploadToServer` skips the server. */
export interface ExportOptions {
  batchesReport?: boolean;
  title?: string;
  dateFrom?: string | null;
  dateTo?: string | null;
  uploadToServer?: boolean;
}

/** A built report: its file name, its bytes, and the type and title it is filed under. */
export interface ReportFile {
  fileName: string;
  bytes: Uint8Array;
  reportType: string;
  title: string;
}

function reportBytes(
  table: ReportTable,
  format: ExportFormatId,
  onProgress: ProgressListener | undefined,
): Promise<Uint8Array> {
  onProgress?.({ phase: "building", rowsDone: 0, rowsTotal: table.rows.length, pages: 0 });
  switch (format) {
    case "excel":
      return spreadsheetReportBytes(table);
    case "word":
      return Promise.resolve(wordReportBytes(table));
    case "pdf":
      return pdfReportBytes(table, onProgress);
  }
}

/** Writes the report table in the chosen form and names it by the base name and today's date. */
export async function buildReportFile(
  baseName: string,
  headers: readonly string[],
  rows: ReportTable["rows"],
  format: ExportFormatId,
  options: ExportOptions = {},
  onProgress?: ProgressListener,
  now: Date = new Date(),
): Promise<ReportFile> {
  const fileName = reportFileName(baseName, format, now);
  const bytes = await reportBytes({ headers, rows }, format, onProgress);
  return {
    fileName,
    bytes,
    reportType: reportTypeFor(format, options.batchesReport ?? true),
    title: options.title ?? `Отчёт Ordavin ${utcDateText(now)}`,
  };
}
