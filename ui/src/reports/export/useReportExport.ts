import { useCallback, useRef, useState } from "react";
import type { ExportOptions } from "../buildReportFile";
import type { ExportProgress } from "../exportProgress";
import { exportReport } from "../exportReport";
import type { ExportFormatId } from "../reportFormats";
import type { ReportTable } from "../reportText";

/** What a screen exports: the table it shows, its file's base name and how it is filed. */
export interface ReportRequest extends ReportTable {
  baseName: string;
  options: ExportOptions;
}

export interface ReportExportState {
  /** The export result line: empty while an export runs, its text once it ends. */
  result: string;
  /** How far the running export has come; null when none runs. */
  progress: ExportProgress | null;
  startExport: (format: ExportFormatId, request: ReportRequest) => Promise<void>;
}

function failureMessage(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/**
 * The result line and progress of a screen's exports. Several exports may run at once; the line
 * shows the text of the one that ends last. A report that cannot be built is said so, instead of
 * leaving the user without an answer.
 */
export function useReportExport(onEnded?: () => void): ReportExportState {
  const [result, setResult] = useState("");
  const [progress, setProgress] = useState<ExportProgress | null>(null);
  const running = useRef(0);
  const latestOnEnded = useRef(onEnded);
  latestOnEnded.current = onEnded;

  const startExport = useCallback(async (format: ExportFormatId, request: ReportRequest) => {
    running.current += 1;
    setResult("");
    try {
      const { baseName, headers, rows, options } = request;
      setResult(await exportReport(baseName, headers, rows, format, options, setProgress));
    } catch (failure) {
      setResult(`Не удалось сформировать отчёт: ${failureMessage(failure)}`);
    } finally {
      running.current -= 1;
      if (running.current === 0) setProgress(null);
      latestOnEnded.current?.();
    }
  }, []);

  return { result, progress, startExport };
}
