import { escapeReportText, type ReportTable } from "./reportText";

/** The Word-compatible HTML of a report: ten lines, UTF-8, one table, no heading. */
export function wordReportText({ headers, rows }: ReportTable): string {
  const headerCells = headers.map((header) => `<th>${escapeReportText(header)}</th>`).join("");
  const bodyRows = rows
    .map((row) => `<tr>${row.map((value) => `<td>${escapeReportText(value)}</td>`).join("")}</tr>`)
    .join("");
  return [
    "<!DOCTYPE html>",
    '<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:w="urn:schemas-microsoft-com:office:word">',
    '<head><meta charset="utf-8"><title>Отчёт</title></head>',
    "<body>",
    '<table border="1" cellspacing="0" cellpadding="4">',
    `<thead><tr>${headerCells}</tr></thead>`,
    `<tbody>${bodyRows}</tbody>`,
    "</table>",
    "</body>",
    "</html>",
  ].join("\n");
}

export function wordReportBytes(table: ReportTable): Uint8Array {
  return new TextEncoder().encode(wordReportText(table));
}
