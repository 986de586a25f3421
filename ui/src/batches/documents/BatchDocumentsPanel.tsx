import { FileText, Paperclip } from "lucide-react";
import { useRef, useState } from "react";
import type { Batch, BatchDocument } from "../../foundation/server/serverTypes";
import { Button } from "../../foundation/widgets/Button";
import { fileNameOfPath, readBatchMeta, writeBatchMeta, type BatchMeta } from "../batchMeta";
import {
  documentKindLabel,
  downloadAndOpenBatchDocument,
  failureText,
  generateReceptionAct,
  openLocalDocument,
  pickConfirmingDocument,
  storeConfirmingDocument,
  tryUploadBatchDocument,
} from "../batchDocuments";

interface BatchDocumentsPanelProps {
  batch: Batch;
  /** Whether the user may attach a confirming document. */
  canAttach: boolean;
}

interface PanelState {
  batch: Batch;
  meta: BatchMeta | undefined;
  message: string;
}

function present(path: string | undefined): path is string {
  return typeof path === "string" && path !== "";
}

function serverDocumentName(document: BatchDocument): string {
  return document.file_name || `Документ #${document.id}`;
}

function ignoreFailure() {
  // A local copy that cannot be opened is not reported.
}

/** The batch's documents on the server and on this PC, with the act and attach actions. */
export function BatchDocumentsPanel({ batch, canAttach }: BatchDocumentsPanelProps) {
  const [state, setState] = useState<PanelState>(() => ({
    batch,
    meta: readBatchMeta(batch.id),
    message: "",
  }));
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const shownBatchId = useRef(batch.id);

  // Another record of the batch, or another batch: read its local record afresh.
  if (state.batch !== batch) {
    setState({ batch, meta: readBatchMeta(batch.id), message: "" });
  }
  shownBatchId.current = batch.id;

  const { meta, message } = state;
  const ownComposition = (batch.composition ?? "").trim();
  const composition = ownComposition !== "" ? ownComposition : (meta?.composition ?? "").trim();
  const documents = batch.documents ?? [];
  const actPath = meta?.actDocumentPath;
  const confirmingPath = meta?.confirmingDocumentPath;
  const hasLocal = present(actPath) || present(confirmingPath);

  /** Runs one action at a time; its outcome is dropped if another batch is shown by then. */
  async function run(action: () => Promise<Partial<PanelState>>, hostFailure: string) {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    const batchId = batch.id;
    setState((current) => ({ ...current, message: "" }));
    let outcome: Partial<PanelState>;
    try {
      outcome = await action();
    } catch (failure) {
      outcome = { message: failureText(failure, hostFailure), meta: readBatchMeta(batchId) };
    }
    running.current = false;
    setBusy(false);
    if (shownBatchId.current === batchId) setState((current) => ({ ...current, ...outcome }));
  }

  function record(fields: Partial<BatchMeta>): BatchMeta {
    return {
      batchId: batch.id,
      batchCode: batch.code ?? "",
      ...(composition !== "" && { composition }),
      ...(meta?.confirmingDocumentPath && { confirmingDocumentPath: meta.confirmingDocumentPath }),
      ...(meta?.actDocumentPath && { actDocumentPath: meta.actDocumentPath }),
      updatedAt: new Date().toISOString(),
      ...fields,
    };
  }

  const download = (document: BatchDocument) =>
    run(async () => {
      const path = await downloadAndOpenBatchDocument(batch.id, document.id, document.file_name);
      return { message: `Скачано с сервера: ${fileNameOfPath(path)}` };
    }, "Не удалось скачать документ");

  const formAct = () =>
    run(async () => {
      const path = await generateReceptionAct(batch, record({}));
      return { meta: readBatchMeta(batch.id), message: `Акт сохранён: ${fileNameOfPath(path)}` };
    }, "Не удалось сформировать акт");

  async function attach() {
    if (running.current) return;
    let picked: string | undefined;
    try {
      picked = await pickConfirmingDocument();
    } catch (failure) {
      setState((current) => ({
        ...current,
        message: failureText(failure, "Не удалось прикрепить документ"),
      }));
      return;
    }
    if (picked === undefined) return;
    const source = picked;
    await run(async () => {
      const copy = await storeConfirmingDocument(source, batch.code || String(batch.id));
      const stored = record({ confirmingDocumentPath: copy });
      writeBatchMeta(stored);
      if (shownBatchId.current === batch.id) {
        setState((current) => ({ ...current, meta: stored }));
      }
      const uploaded = await tryUploadBatchDocument(batch.id, copy, "confirming");
      const name = fileNameOfPath(copy);
      return {
        meta: stored,
        message: uploaded
          ? `Документ прикреплён и отправлен на сервер: ${name}`
          : `Документ сохранён локально: ${name}`,
      };
    }, "Не удалось прикрепить документ");
  }

  return (
    <section className="batch-documents" aria-label="Документы">
      <h4 className="batch-section-title">
        <FileText size={16} aria-hidden="true" />
        Документы
      </h4>
      {!hasLocal && documents.length === 0 && (
        <p className="batch-muted">
          Приемо-сдаточный акт и подтверждающие документы не прикреплены
        </p>
      )}
      {documents.length > 0 && (
        <>
          <p className="batch-muted">На сервере:</p>
          <ul className="batch-document-list">
            {documents.map((document) => (
              <li key={document.id}>
                {documentKindLabel(document.document_type)}:{" "}
                <button
                  type="button"
                  className="link-button"
                  disabled={busy}
                  onClick={() => void download(document)}
                >
                  {serverDocumentName(document)}
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
      {documents.length > 0 && hasLocal && (
        <p className="batch-muted">Локальные копии на этом ПК:</p>
      )}
      {(present(actPath) || present(confirmingPath)) && (
        <ul className="batch-document-list">
          {present(actPath) && (
            <li>
              Акт:{" "}
              <button
                type="button"
                className="link-button"
                onClick={() => void openLocalDocument(actPath).catch(ignoreFailure)}
              >
                {fileNameOfPath(actPath)}
              </button>
            </li>
          )}
          {present(confirmingPath) && (
            <li>
              Подтверждение:{" "}
              <button
                type="button"
                className="link-button"
                onClick={() => void openLocalDocument(confirmingPath).catch(ignoreFailure)}
              >
                {fileNameOfPath(confirmingPath)}
              </button>
            </li>
          )}
        </ul>
      )}
      <div className="batch-document-actions">
        <Button variant="secondary" size="sm" disabled={busy} onClick={() => void formAct()}>
          {present(actPath) ? "Пересформировать акт" : "Сформировать акт приёмки-передачи"}
        </Button>
        {canAttach && (
          <Button variant="secondary" size="sm" disabled={busy} onClick={() => void attach()}>
            <Paperclip size={15} aria-hidden="true" />
            Прикрепить подтверждение
          </Button>
        )}
      </div>
      {message !== "" && (
        <p className="batch-muted" role="status">
          {message}
        </p>
      )}
    </section>
  );
}
