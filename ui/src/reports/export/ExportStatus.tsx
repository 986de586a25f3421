import { LoaderCircle } from "lucide-react";
import { progressText, type ExportProgress } from "../exportProgress";

export interface ExportStatusProps {
  result: string;
  progress: ExportProgress | null;
}

/** The progress of a running export and, once it ends, its result line. */
export function ExportStatus({ result, progress }: ExportStatusProps) {
  return (
    <div className="export-status">
      {progress && (
        <div className="export-progress" role="status">
          <LoaderCircle className="export-progress-spinner" size={14} aria-hidden="true" />
          <span>{progressText(progress)}</span>
          {progress.phase === "building" && progress.pages > 0 && (
            <progress max={progress.rowsTotal} value={progress.rowsDone} aria-hidden="true" />
          )}
        </div>
      )}
      {result && <p className="export-result">{result}</p>}
    </div>
  );
}
