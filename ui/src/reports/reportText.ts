/** A report table as the calling screen gives it: headers and rows of texts in column order. */
export interface ReportTable {
  headers: readonly string[];
  rows: readonly (readonly (string | null | undefined)[])[];
}

/** An absent value counts as the empty text. */
export function cellText(value: string | null | undefined): string {
  return value ?? "";
}

/** Escapes a text for the Word and PDF forms: "&" first, then "<" and ">"; nothing else. */
export function escapeReportText(text: string | null | undefined): string {
  return cellText(text).replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;");
}
