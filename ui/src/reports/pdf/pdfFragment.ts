import { escapeReportText, type ReportTable } from "../reportText";

export const PDF_HEADING = "Отчёт Ordavin";

const FRAGMENT_STYLE = "font-family: Arial, sans-serif; font-size: 11px; color: #1f2937;";
const HEADING_STYLE = "margin: 0 0 12px; font-size: 16px;";
const TABLE_STYLE = "border-collapse: collapse; width: 100%;";
const HEADER_CELL_STYLE = "border: 1px solid #ccc; padding: 6px; background: #ebe6f7;";
const VALUE_CELL_STYLE = "border: 1px solid #ccc; padding: 5px;";

export interface FragmentOptions {
  /** The heading stands on the first page only. */
  heading: boolean;
  /** Fixed column widths in px, so that every page's columns line up with the first's. */
  columnWidths?: readonly number[];
}

function tableOpening(columnWidths: readonly number[] | undefined): string {
  if (!columnWidths) return `<table style="${TABLE_STYLE}">`;
  const columns = columnWidths.map((width) => `<col style="width: ${width}px;">`).join("");
  return `<table style="${TABLE_STYLE} table-layout: fixed;"><colgroup>${columns}</colgroup>`;
}

/**
 * The styled HTML of the PDF form (or of one of its pages): the heading, then the table with
 * its header row. Headers and values are escaped like the Word form's.
 */
export function pdfFragmentHtml({ headers, rows }: ReportTable, options: FragmentOptions): string {
  const headerCells = headers
    .map((header) => `<th style="${HEADER_CELL_STYLE}">${escapeReportText(header)}</th>`)
    .join("");
  const bodyRows = rows
    .map(
      (row) =>
        `<tr>${row.map((value) => `<td style="${VALUE_CELL_STYLE}">${escapeReportText(value)}</td>`).join("")}</tr>`,
    )
    .join("");
  return [
    `<div style="${FRAGMENT_STYLE}">`,
    options.heading ? `<h2 style="${HEADING_STYLE}">${PDF_HEADING}</h2>` : "",
    tableOpening(options.columnWidths),
    `<thead><tr>${headerCells}</tr></thead>`,
    `<tbody>${bodyRows}</tbody>`,
    "</table></div>",
  ].join("");
}
