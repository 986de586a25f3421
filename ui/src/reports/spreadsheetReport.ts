import { cellText, type ReportTable } from "./reportText";

export const SPREADSHEET_SHEET_NAME = "Отчёт";

/**
 * The .xlsx workbook of a report: one sheet "Отчёт", the headers in row 1, every cell a text
 * cell. The writer is loaded on first use, so the start-up script does not carry it.
 */
export async function spreadsheetReportBytes({ headers, rows }: ReportTable): Promise<Uint8Array> {
  const { default: writeXlsxFile } = await import("write-excel-file/universal");
  const textRow = (values: readonly (string | null | undefined)[]) =>
    values.map((value) => ({ type: String, value: cellText(value) }));
  const sheetData = [textRow(headers), ...rows.map(textRow)];
  const blob = await writeXlsxFile(sheetData, { sheet: SPREADSHEET_SHEET_NAME }).toBlob();
  return new Uint8Array(await blob.arrayBuffer());
}
