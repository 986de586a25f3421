import { exportFormat, type ExportFormatId } from "./reportFormats";

/** The date of an instant in UTC as YYYY-MM-DD, as report names and titles carry it. */
export function utcDateText(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

/** Every run of characters other than letters, digits, "_" and "-" becomes one "-". */
export function safeBaseName(baseName: string): string {
  return baseName.replace(/[^\p{L}\p{N}_-]+/gu, "-");
}

/** The report's file name: safe base name, "-", the UTC date and the format's extension. */
export function reportFileName(baseName: string, format: ExportFormatId, now: Date): string {
  return `${safeBaseName(baseName)}-${utcDateText(now)}${exportFormat(format).extension}`;
}
