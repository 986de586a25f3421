import { ApiError, BodyParseError } from "../foundation/server/apiError";
import { formatDayMonthYear } from "./batchReport";
import { reportTypeLabel } from "./reportFormats";

/** A report stored on the server as its list gives it; only `id` is sure to be there. */
export interface StoredReportEntry {
  id: number;
  title?: string | null;
  file_name?: string | null;
  report_type?: string | null;
  created_at?: string | null;
}

/** The first line of a stored report: its title, else its file name, else its number. */
export function storedReportName(report: StoredReportEntry): string {
  return report.title || report.file_name || `Отчёт #${report.id}`;
}

/** The second line: the type's label, and the filing date when the server gave one. */
export function storedReportDetails(report: StoredReportEntry): string {
  const label = reportTypeLabel(report.report_type);
  return report.created_at ? `${label} · ${formatDayMonthYear(report.created_at)}` : label;
}

/** The download line after a stored report was fetched and opened. */
export function downloadedText(report: StoredReportEntry): string {
  return `Скачано: ${report.file_name || `отчёт #${report.id}`}`;
}

export const DOWNLOAD_FAILED_TEXT = "Не удалось скачать отчёт";

/**
 * The download line after a failure: the server's words when it gave some; a rejected host
 * command carries none of its own, and gets the fixed text.
 */
export function downloadFailureText(failure: unknown): string {
  const worded = failure instanceof ApiError || failure instanceof BodyParseError;
  return worded && failure.message ? failure.message : DOWNLOAD_FAILED_TEXT;
}
