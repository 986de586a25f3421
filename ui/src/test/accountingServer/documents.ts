import { json } from "../fakeHost";
import { findBatch } from "./batches";
import { fail, failFields, savedPath, type CommandCall, type CommandRoute } from "./routing";
import { HOUR_MS, isoLocalTime, nextId, type DocumentRecord } from "./store";

const MAX_TYPE_LENGTH = 64;

/** The reception act of the seeded batch 1. */
export function seedDocuments(now: number): DocumentRecord[] {
  return [
    {
      id: 1,
      batch_id: 1,
      document_type: "reception_act",
      file_name: "Акт приёма ПАР-001.docx",
      size: 0,
      created_at: isoLocalTime(now - 2 * HOUR_MS),
    },
  ];
}

/** The final name component of a local path, or "document.bin" when it has none. */
function fileNameOf(path: unknown): string {
  const name = typeof path === "string" ? (path.split(/[/\\]/u).pop() ?? "") : "";
  return name === "" ? "document.bin" : name;
}

function upload({ store, args, now }: CommandCall) {
  const batch = findBatch(store, Number(args.batchId));
  if (!batch) return fail(404, "Партия не найдена");
  const type = String(args.documentType ?? "");
  if (type === "") {
    return failFields([
      { field: "document_type", msg: "Тип документа: обязательное поле", type: "missing" },
    ]);
  }
  if (type.length > MAX_TYPE_LENGTH) {
    return failFields([
      {
        field: "document_type",
        msg: "Тип документа: не длиннее 64 символов",
        type: "string_too_long",
      },
    ]);
  }
  const document: DocumentRecord = {
    id: nextId(store.documents),
    batch_id: batch.id,
    document_type: type,
    file_name: fileNameOf(args.filePath),
    size: 0,
    created_at: isoLocalTime(now),
  };
  store.documents.push(document);
  return json(201, document);
}

function download({ store, args }: CommandCall) {
  const found = store.documents.find(
    (document) => document.id === args.docId && document.batch_id === args.batchId,
  );
  if (!found) return fail(404, "Документ не найден");
  return savedPath("downloads", args.fileName, `document_${String(args.docId)}.bin`);
}

export const DOCUMENT_COMMANDS: CommandRoute[] = [
  { command: "api_upload_document", right: "read", kind: "upload", answer: upload },
  { command: "api_download_document", right: "read", kind: "download", answer: download },
];
