import { Paperclip, X } from "lucide-react";
import { useCallback, useRef, useState } from "react";
import { loadRegistrableCatalog, type RegistrableItem } from "../../catalog";
import { useDataLoader } from "../../foundation/data/useDataLoader";
import { createBatch, fetchBatches, fetchDepartments } from "../../foundation/server/serverFacade";
import type { Batch, Department } from "../../foundation/server/serverTypes";
import { Button } from "../../foundation/widgets/Button";
import { BatchFormPanel } from "../form/BatchFormPanel";
import { Skeleton } from "../../foundation/widgets/Skeleton";
import { fileNameOfPath, readBatchMeta, writeBatchMeta, type BatchMeta } from "../batchMeta";
import {
  failureText,
  generateReceptionAct,
  pickConfirmingDocument,
  storeConfirmingDocument,
  tryUploadBatchDocument,
} from "../batchDocuments";
import { positiveDecimal } from "../decimalText";
import {
  UNIT_CHOICES,
  batchCreationBody,
  isRegistrableClass,
  nextBatchCode,
} from "../registration";
import { RegistrableCatalog } from "./RegistrableCatalog";

interface RegistrationData {
  entries: RegistrableItem[];
  batches: Batch[];
  departments: Department[];
}

function orEmpty<T>(read: Promise<T[]>): Promise<T[]> {
  return read.catch(() => []);
}

async function loadRegistrationData(
  loadCatalog: () => Promise<{ items: RegistrableItem[] }>,
): Promise<RegistrationData> {
  const [catalog, batches, departments] = await Promise.all([
    loadCatalog(),
    orEmpty(fetchBatches()),
    orEmpty(fetchDepartments()),
  ]);
  return { entries: catalog.items, batches, departments };
}

function codesOf(batches: readonly Batch[]): (string | undefined)[] {
  return batches.map((batch) => batch.code);
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

interface BatchRegistrationScreenProps {
  refreshCounter: number;
  isActive: boolean;
  refreshAll: () => void;
  /** Where the registrable entries come from; the program's catalog by default. */
  loadCatalog?: () => Promise<{ items: RegistrableItem[] }>;
}

const NO_ENTRIES: RegistrableItem[] = [];
const NO_DEPARTMENTS: Department[] = [];

/** Where a warehouse operator records a newly received batch and its documents. */
export function BatchRegistrationScreen({
  refreshCounter,
  isActive,
  refreshAll,
  loadCatalog = loadRegistrableCatalog,
}: BatchRegistrationScreenProps) {
  const loader = useCallback(() => loadRegistrationData(loadCatalog), [loadCatalog]);
  const {
    data,
    loading,
    refreshing,
    error: loadError,
  } = useDataLoader(loader, [refreshCounter], isActive);

  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState<RegistrableItem | null>(null);
  const [code, setCode] = useState("P1");
  const [codeProposed, setCodeProposed] = useState(false);
  const [deadline, setDeadline] = useState("48");
  const [volume, setVolume] = useState("1");
  const [unit, setUnit] = useState(UNIT_CHOICES[0].label);
  const [department, setDepartment] = useState("");
  const [composition, setComposition] = useState("");
  const [documentPath, setDocumentPath] = useState<string | null>(null);
  const [formAct, setFormAct] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [success, setSuccess] = useState("");
  const submitting = useRef(false);

  // The first data to arrive proposes the code; later loads never touch it.
  if (data && !codeProposed) {
    setCodeProposed(true);
    setCode(nextBatchCode(codesOf(data.batches)));
  }

  const choose = useCallback((entry: RegistrableItem) => {
    if (!isRegistrableClass(entry.hazard_class)) {
      setError("Выберите отход с классом опасности I–V");
      return;
    }
    setSelected(entry);
    setError("");
  }, []);

  async function pickDocument() {
    try {
      const picked = await pickConfirmingDocument();
      if (picked !== undefined) setDocumentPath(picked);
    } catch (failure) {
      setError(failureText(failure, "Не удалось выбрать файл"));
    }
  }

  async function register(entry: RegistrableItem, amount: number) {
    const body = batchCreationBody({
      code,
      entry,
      volume: amount,
      unitLabel: unit,
      deadline,
      department,
      composition,
    });
    const created = (await createBatch(body)) as Batch;
    const batchCode = created.code || String(body.code);
    const typed = composition.trim();
    const kept = typed !== "" ? typed : textOf(created.composition).trim();
    let meta: BatchMeta = {
      batchId: created.id,
      batchCode,
      ...(kept !== "" && { composition: kept }),
      updatedAt: new Date().toISOString(),
    };
    if (documentPath !== null) {
      const copy = await storeConfirmingDocument(documentPath, batchCode);
      meta = { ...meta, confirmingDocumentPath: copy };
      await tryUploadBatchDocument(created.id, copy, "confirming");
    }
    if (formAct) {
      try {
        await generateReceptionAct({ ...created, composition: meta.composition }, meta);
        meta = readBatchMeta(created.id) ?? meta;
      } catch {
        writeBatchMeta(meta);
      }
    } else {
      writeBatchMeta(meta);
    }
    const pieces = [`Партия ${batchCode} зарегистрирована`];
    if (meta.actDocumentPath) pieces.push(`Акт: ${fileNameOfPath(meta.actDocumentPath)}`);
    if (meta.confirmingDocumentPath) {
      pieces.push(`Документ: ${fileNameOfPath(meta.confirmingDocumentPath)}`);
    }
    setSuccess(pieces.join(" · "));
    setSelected(null);
    setComposition("");
    setDocumentPath(null);
    setFormAct(true);
    const fresh = await orEmpty(fetchBatches());
    setCode(nextBatchCode(codesOf(fresh)));
    refreshAll();
  }

  async function submit() {
    if (submitting.current) return;
    if (!selected) {
      setError("Выберите отход из справочника");
      return;
    }
    const amount = positiveDecimal(volume);
    if (amount === undefined) {
      setError("Укажите корректный объём");
      return;
    }
    submitting.current = true;
    setBusy(true);
    setError("");
    setSuccess("");
    try {
      await register(selected, amount);
    } catch (failure) {
      setError(failureText(failure, "Ошибка регистрации"));
    } finally {
      submitting.current = false;
      setBusy(false);
    }
  }

  if (loading) return <Skeleton className="skeleton-screen" aria-label="Загрузка справочника" />;

  const shownError = error !== "" ? error : (loadError?.message ?? "");
  const departments = data?.departments ?? NO_DEPARTMENTS;

  return (
    <div className="batch-panels" data-refreshing={refreshing}>
      <RegistrableCatalog
        entries={data?.entries ?? NO_ENTRIES}
        query={query}
        onQueryChange={setQuery}
        selected={selected}
        onChoose={choose}
      />
      <BatchFormPanel
        title="Регистрация партии"
        error={shownError}
        success={success}
        onSubmit={() => void submit()}
      >
        <div className="batch-form-row">
          <label className="batch-field">
            <span>Код партии</span>
            <input
              className="input-ref"
              value={code}
              onChange={(event) => setCode(event.target.value)}
            />
          </label>
          <label className="batch-field">
            <span>Срок хранения (ч)</span>
            <input
              className="input-ref"
              value={deadline}
              onChange={(event) => setDeadline(event.target.value)}
            />
          </label>
        </div>
        <label className="batch-field">
          <span>Наименование</span>
          <input
            className="input-ref"
            readOnly
            placeholder="Выберите из справочника"
            value={selected ? textOf(selected.name) : ""}
          />
        </label>
        <div className="batch-form-row">
          <label className="batch-field">
            <span>Объём</span>
            <input
              className="input-ref"
              inputMode="decimal"
              value={volume}
              onChange={(event) => setVolume(event.target.value)}
            />
          </label>
          <label className="batch-field">
            <span>Единица</span>
            <select
              className="input-ref"
              value={unit}
              onChange={(event) => setUnit(event.target.value)}
            >
              {UNIT_CHOICES.map((choice) => (
                <option key={choice.code} value={choice.label}>
                  {choice.label}
                </option>
              ))}
            </select>
          </label>
        </div>
        <label className="batch-field">
          <span>Подразделение</span>
          <select
            className="input-ref"
            value={department}
            onChange={(event) => setDepartment(event.target.value)}
          >
            <option value="">—</option>
            {departments.map((entry) => (
              <option key={entry.id} value={entry.name}>
                {entry.name}
              </option>
            ))}
          </select>
        </label>
        <label className="batch-field">
          <span>Состав отходов</span>
          <textarea
            className="input-ref batch-textarea"
            placeholder="Компонентный состав партии..."
            value={composition}
            onChange={(event) => setComposition(event.target.value)}
          />
        </label>
        <div className="batch-field">
          <span>Подтверждающий документ</span>
          <div className="batch-file-box surface-muted">
            <Button variant="secondary" size="sm" onClick={() => void pickDocument()}>
              <Paperclip size={15} aria-hidden="true" />
              Выбрать файл
            </Button>
            {documentPath === null ? (
              <span className="batch-muted">PDF, Word или изображение (до 20 МБ на сервере)</span>
            ) : (
              <span className="batch-file-name">
                <span title={documentPath}>{fileNameOfPath(documentPath)}</span>
                <button
                  type="button"
                  className="batch-file-remove"
                  aria-label="Убрать документ"
                  onClick={() => setDocumentPath(null)}
                >
                  <X size={14} aria-hidden="true" />
                </button>
              </span>
            )}
          </div>
        </div>
        <label className="batch-check">
          <input
            type="checkbox"
            checked={formAct}
            onChange={(event) => setFormAct(event.target.checked)}
          />
          Сформировать акт приёмки-передачи после регистрации
        </label>
        <Button type="submit" variant="default" disabled={busy}>
          {busy ? "Сохранение..." : "Зарегистрировать партию"}
        </Button>
      </BatchFormPanel>
    </div>
  );
}
