/** How far an export has come, for the line that shows a long export is working. */
export type ExportProgress =
  | { phase: "building"; rowsDone: number; rowsTotal: number; pages: number }
  | { phase: "saving" }
  | { phase: "uploading" };

export type ProgressListener = (progress: ExportProgress) => void;

/** The progress line's text. */
export function progressText(progress: ExportProgress): string {
  switch (progress.phase) {
    case "building":
      return progress.pages > 0
        ? `Формирование отчёта: строк ${progress.rowsDone} из ${progress.rowsTotal}, страниц ${progress.pages}`
        : `Формирование отчёта: строк ${progress.rowsTotal}`;
    case "saving":
      return "Сохранение файла…";
    case "uploading":
      return "Загрузка на сервер…";
  }
}
