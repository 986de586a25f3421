import { cellText, type ReportTable } from "./reportText";

export const SPREADSHEET_SHEET_NAME = "Отчёт";

/** What the spreadsheet worker answers: the workbook's bytes or the failure's text. */
export type SpreadsheetAnswer = { bytes: ArrayBuffer } | { error: string };

/**
 * The .xlsx workbook of a report: one sheet "Отчёт", the headers in row 1, every cell a text
 * cell. The writer is loaded on first use, so the start-up script does not carry it.
 */
export async function spreadsheetBytes({ headers, rows }: ReportTable): Promise<Uint8Array> {
  const { default: writeXlsxFile } = await import("write-excel-file/universal");
  const textRow = (values: readonly (string | null | undefined)[]) =>
    values.map((value) => ({ type: String, value: cellText(value) }));
  const sheetData = [textRow(headers), ...rows.map(textRow)];
  const blob = await writeXlsxFile(sheetData, { sheet: SPREADSHEET_SHEET_NAME }).toBlob();
  return new Uint8Array(await blob.arrayBuffer());
}

/**
 * The workbook, written in a worker where the engine has workers: a register of thousands of
 * rows takes seconds to write, which would otherwise hold up the window.
 */
export function spreadsheetReportBytes(table: ReportTable): Promise<Uint8Array> {
  if (typeof Worker === "undefined") return spreadsheetBytes(table);
  const worker = new Worker(new URL("./spreadsheetWorker.ts", import.meta.url), {
    type: "module",
  });
  const written = new Promise<Uint8Array>((resolve, reject) => {
    worker.onmessage = ({ data }: MessageEvent<SpreadsheetAnswer>) => {
      if ("bytes" in data) resolve(new Uint8Array(data.bytes));
      else reject(new Error(data.error));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      reject(new Error(event.message || "Не удалось запустить запись таблицы"));
    };
  });
  worker.postMessage(table);
  return written.finally(() => worker.terminate());
}
