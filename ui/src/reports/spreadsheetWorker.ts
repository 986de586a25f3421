import type { ReportTable } from "./reportText";
import { spreadsheetBytes, type SpreadsheetAnswer } from "./spreadsheetReport";

/** Writes a report's workbook away from the window's thread. */

interface WorkerScope {
  onmessage: ((event: MessageEvent<ReportTable>) => void) | null;
  postMessage(message: SpreadsheetAnswer, transfer?: Transferable[]): void;
}

const scope = globalThis as unknown as WorkerScope;

scope.onmessage = (event) => {
  spreadsheetBytes(event.data).then(
    ({ buffer }) => scope.postMessage({ bytes: buffer as ArrayBuffer }, [buffer as ArrayBuffer]),
    (failure: unknown) =>
      scope.postMessage({ error: failure instanceof Error ? failure.message : String(failure) }),
  );
};
