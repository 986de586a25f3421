import { ApiError, BodyParseError } from "../foundation/server/apiError";
import { uploadReport } from "../foundation/server/serverFacade";
import { buildReportFile, type ExportOptions, type ReportFile } from "./buildReportFile";
import type { ProgressListener } from "./exportProgress";
import type { ExportFormatId } from "./reportFormats";
import type { ReportTable } from "./reportText";
import { saveExportedFile } from "./saveExportedFile";

export const UPLOAD_FAILED_TEXT = "Ошибка загрузки на сервер";

/** A failure the server or its answer worded; a failed host command carries no such message. */
function uploadFailureText(failure: unknown): string {
  const worded = failure instanceof ApiError || failure instanceof BodyParseError;
  return worded && failure.message ? failure.message : UPLOAD_FAILED_TEXT;
}

function storedId(answer: unknown): unknown {
  return answer !== null && typeof answer === "object" && "id" in answer
    ? (answer as { id: unknown }).id
    : undefined;
}

async function fileOnServer(report: ReportFile, options: ExportOptions): Promise<string> {
  try {
    const answer = await uploadReport({
      fileName: report.fileName,
      bytes: report.bytes,
      reportType: report.reportType,
      title: report.title,
      dateFrom: options.dateFrom ?? null,
      dateTo: options.dateTo ?? null,
    });
    const id = storedId(answer);
    return id === undefined || id === null ? "" : ` · Загружено на сервер (#${String(id)})`;
  } catch (failure) {
    return ` · ${uploadFailureText(failure)}`;
  }
}

/**
 * Builds the report, saves it where the user chooses and files it on the server, each step
 * awaited in turn; the upload follows whatever came of the save. The result is one line for the
 * user. Fails only when building the file fails: then nothing is saved or filed.
 */
export async function exportReport(
  baseName: string,
  headers: readonly string[],
  rows: ReportTable["rows"],
  format: ExportFormatId,
  options: ExportOptions = {},
  onProgress?: ProgressListener,
): Promise<string> {
  const report = await buildReportFile(baseName, headers, rows, format, options, onProgress);
  onProgress?.({ phase: "saving" });
  const saveText = await saveExportedFile(report.fileName, report.bytes);
  if (options.uploadToServer === false) return saveText;
  onProgress?.({ phase: "uploading" });
  return saveText + (await fileOnServer(report, options));
}
