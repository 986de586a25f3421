import { CommandError, invokeCommand } from "../foundation/server/invokeCommand";
import { downloadBatchDocument, uploadBatchDocument } from "../foundation/server/serverFacade";
import type { Batch } from "../foundation/server/serverTypes";
import { writeBatchMeta, type BatchMeta } from "./batchMeta";
import { buildReceptionAct, receptionActFileName } from "./receptionAct";

export type BatchDocumentType = "reception_act" | "confirming";

const DOCUMENT_KIND_LABELS: Record<string, string> = {
  reception_act: "Акт приёмки-передачи",
  confirming: "Подтверждающий документ",
};

export function documentKindLabel(documentType: string | null | undefined): string {
  return documentType && Object.hasOwn(DOCUMENT_KIND_LABELS, documentType)
    ? DOCUMENT_KIND_LABELS[documentType]
    : "Документ";
}

export const CONFIRMING_DOCUMENT_FILTER = {
  name: "Документы",
  extensions: ["pdf", "doc", "docx", "jpg", "jpeg", "png"],
};

/** Asks the user for a confirming document; undefined when the dialog is cancelled. */
export async function pickConfirmingDocument(): Promise<string | undefined> {
  const chosen = await invokeCommand<unknown>("open_file_dialog", {
    title: "Подтверждающий документ",
    filters: [CONFIRMING_DOCUMENT_FILTER],
  });
  const path = Array.isArray(chosen) ? (chosen[0] as unknown) : chosen;
  return typeof path === "string" && path !== "" ? path : undefined;
}

/** Copies a confirming document among the batch's local documents; yields the copy's path. */
export function storeConfirmingDocument(sourcePath: string, batchCode: string): Promise<string> {
  return invokeCommand<string>("store_batch_document", {
    sourcePath,
    batchCode,
    docKind: "confirming",
  });
}

/** Sends a local file to the batch's documents on the server; any failure yields false. */
export async function tryUploadBatchDocument(
  batchId: number,
  filePath: string,
  documentType: BatchDocumentType,
): Promise<boolean> {
  try {
    await uploadBatchDocument(batchId, filePath, documentType);
    return true;
  } catch {
    return false;
  }
}

/** Opens a local file with the application the system gives its kind. */
export async function openLocalDocument(path: string): Promise<void> {
  await invokeCommand("open_document", { path });
}

/** Fetches a server document into the downloads folder and opens it; yields the local path. */
export async function downloadAndOpenBatchDocument(
  batchId: number,
  docId: number,
  fileName: string | null | undefined,
): Promise<string> {
  const path = await downloadBatchDocument(batchId, docId, fileName ?? null);
  await openLocalDocument(path);
  return path;
}

/**
 * Writes the batch's reception act into the acts folder, records it as the batch's latest act
 * and sends it to the server; the upload's outcome does not matter. Yields the act's path.
 */
export async function generateReceptionAct(
  batch: Batch,
  meta: BatchMeta,
  now = new Date(),
): Promise<string> {
  const bytes = new TextEncoder().encode(buildReceptionAct(batch, meta, now));
  const path = await invokeCommand<string>("save_document_bytes", {
    filename: receptionActFileName(batch.code || meta.batchCode, now),
    bytes: Array.from(bytes),
    subfolder: "acts",
  });
  writeBatchMeta({ ...meta, actDocumentPath: path, updatedAt: new Date().toISOString() });
  await tryUploadBatchDocument(batch.id, path, "reception_act");
  return path;
}

/** What a failed action shows: the interface's own message, or the given text for a host failure. */
export function failureText(failure: unknown, hostFailureText: string): string {
  if (failure instanceof CommandError) return hostFailureText;
  if (failure instanceof Error && failure.message !== "") return failure.message;
  return hostFailureText;
}
