import { byteArgument, invokeCommand } from "../foundation/server/invokeCommand";

/**
 * Hands the bytes to the web view's own download mechanism, for when the host cannot save them:
 * a link to the bytes with the file name, clicked once.
 */
export function browserDownload(fileName: string, bytes: Uint8Array): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart]));
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
}

/** Saves a report through the host's save dialog; the result is the text for the user. */
export async function saveExportedFile(fileName: string, bytes: Uint8Array): Promise<string> {
  let path: string | null | undefined;
  try {
    path = await invokeCommand<string | null>("export_file_bytes", {
      filename: fileName,
      bytes: byteArgument(bytes),
    });
  } catch {
    browserDownload(fileName, bytes);
    return "Файл загружен";
  }
  return path ? `Файл сохранён: ${path}` : "Сохранение отменено";
}
