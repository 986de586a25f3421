/** What this PC keeps about a batch: its local document copies and the composition typed here. */
export interface BatchMeta {
  batchId: number;
  batchCode: string;
  composition?: string;
  confirmingDocumentPath?: string;
  actDocumentPath?: string;
  /** ISO 8601 UTC time of the last write, with milliseconds. */
  updatedAt: string;
}

export const BATCH_META_KEY_PREFIX = "ordavin:batch-meta:";

export function batchMetaKey(batchId: number): string {
  return `${BATCH_META_KEY_PREFIX}${batchId}`;
}

/** The stored record of a batch, or undefined when none can be read. */
export function readBatchMeta(batchId: number): BatchMeta | undefined {
  try {
    const text = window.localStorage.getItem(batchMetaKey(batchId));
    if (text === null) return undefined;
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value)
      ? (value as BatchMeta)
      : undefined;
  } catch {
    return undefined;
  }
}

/** Replaces the whole stored record of the record's batch; a refusing store throws. */
export function writeBatchMeta(meta: BatchMeta): void {
  window.localStorage.setItem(batchMetaKey(meta.batchId), JSON.stringify(meta));
}

function trimmed(text: string | null | undefined): string {
  return typeof text === "string" ? text.trim() : "";
}

/** The batch's own composition, else the one kept on this PC, else an empty text. */
export function batchComposition(batchId: number, ownComposition: string | null | undefined) {
  const own = trimmed(ownComposition);
  return own !== "" ? own : trimmed(readBatchMeta(batchId)?.composition);
}

/** The text after the last slash or backslash of a path. */
export function fileNameOfPath(path: string | null | undefined): string {
  if (!path) return "";
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}
