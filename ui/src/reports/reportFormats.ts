/** The forms a report can be exported in, and the types under which reports are filed. */

export type ExportFormatId = "excel" | "word" | "pdf";

export interface ExportFormat {
  id: ExportFormatId;
  label: string;
  hint: string;
  extension: string;
}

/** The export-format dialog's choices, in their order. */
export const EXPORT_FORMATS: readonly ExportFormat[] = [
  { id: "excel", label: "Excel", hint: "Таблица .xlsx", extension: ".xlsx" },
  { id: "word", label: "Word", hint: "Документ .doc", extension: ".doc" },
  { id: "pdf", label: "PDF", hint: "Документ .pdf", extension: ".pdf" },
];

export function exportFormat(id: ExportFormatId): ExportFormat {
  const format = EXPORT_FORMATS.find((candidate) => candidate.id === id);
  if (!format) throw new Error(`Неизвестный формат отчёта: ${String(id)}`);
  return format;
}

export const REPORT_TYPES = {
  batches: "batches_excel",
  classification: "classification_excel",
  pdf: "operations_pdf",
} as const;

/** The PDF form is filed as a PDF report; the spreadsheet and Word forms by their table. */
export function reportTypeFor(format: ExportFormatId, batchesReport: boolean): string {
  if (format === "pdf") return REPORT_TYPES.pdf;
  return batchesReport ? REPORT_TYPES.batches : REPORT_TYPES.classification;
}

const REPORT_TYPE_LABELS: Record<string, string> = {
  [REPORT_TYPES.batches]: "Реестр партий",
  [REPORT_TYPES.classification]: "Журнал классификации",
  [REPORT_TYPES.pdf]: "Отчёт PDF",
};

/** The words for a stored report's type; an unknown type shows as written. */
export function reportTypeLabel(reportType: string | null | undefined): string {
  if (reportType === undefined || reportType === null) return "Отчёт";
  return Object.hasOwn(REPORT_TYPE_LABELS, reportType)
    ? REPORT_TYPE_LABELS[reportType]
    : reportType;
}
