export { buildReportFile, type ExportOptions, type ReportFile } from "./buildReportFile";
export { ExportFormatDialog, type ExportFormatDialogProps } from "./export/ExportFormatDialog";
export { ExportStatus } from "./export/ExportStatus";
export {
  useReportExport,
  type ReportExportState,
  type ReportRequest,
} from "./export/useReportExport";
export { progressText, type ExportProgress, type ProgressListener } from "./exportProgress";
export { exportReport } from "./exportReport";
export { reportFileName, safeBaseName, utcDateText } from "./reportFileName";
export {
  EXPORT_FORMATS,
  REPORT_TYPES,
  reportTypeFor,
  reportTypeLabel,
  type ExportFormatId,
} from "./reportFormats";
export { escapeReportText } from "./reportText";
export { saveExportedFile } from "./saveExportedFile";
export { formatDayMonthYear } from "./batchReport";
export { reportsTabScreens } from "./reportsTabScreens";
export { ReportsScreen } from "./screen/ReportsScreen";
