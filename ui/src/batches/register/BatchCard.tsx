import { clsx } from "clsx";
import { useEffect, useState } from "react";
import { fetchClassificationHistory } from "../../foundation/server/serverFacade";
import type { Batch, ClassificationHistoryEntry } from "../../foundation/server/serverTypes";
import {
  DASH,
  fixedOrDash,
  hazardClassNumeral,
  operationTypeLabel,
  orDash,
  statusLabel,
  storageDeadlineAlert,
  unitLabel,
  type DeadlineKind,
} from "../../foundation/vocabulary";
import { batchComposition } from "../batchMeta";
import { BatchDocumentsPanel } from "../documents/BatchDocumentsPanel";

const SHOWN_CLASSIFICATIONS = 4;

const DEADLINE_STYLES: Record<DeadlineKind, string> = {
  overdue: "alert-error",
  warning: "alert-warning",
  ok: "alert-info",
  unknown: "alert-info",
};

/** "250 кг (0.250 т)": the volume as entered and in tons. */
export function volumeText(batch: Batch): string {
  const volume = typeof batch.volume === "number" ? String(batch.volume) : DASH;
  return `${volume} ${unitLabel(batch.volume_unit)} (${fixedOrDash(batch.volume_tons, 3)} т)`;
}

/** The first four classification decisions of a batch, dropped when the batch changes. */
function useClassifications(batch: Batch): ClassificationHistoryEntry[] {
  const [answer, setAnswer] = useState<{ batch: Batch; entries: ClassificationHistoryEntry[] }>();
  useEffect(() => {
    let current = true;
    fetchClassificationHistory(batch.id).then(
      (entries) => {
        if (current) setAnswer({ batch, entries: entries.slice(0, SHOWN_CLASSIFICATIONS) });
      },
      () => {
        if (current) setAnswer({ batch, entries: [] });
      },
    );
    return () => {
      current = false;
    };
  }, [batch]);
  return answer?.batch.id === batch.id ? answer.entries : [];
}

function Fact({ label, value }: { label: string; value: string }) {
  return (
    <div className="batch-fact">
      <span className="batch-muted">{label}</span> <span>{value}</span>
    </div>
  );
}

function Tile({ label, value }: { label: string; value: string }) {
  return (
    <div className="batch-tile surface-muted">
      <span className="batch-muted">{label}</span>
      <strong>{value}</strong>
    </div>
  );
}

/** Everything about one batch: facts, storage deadline, composition, documents, balance, decisions. */
export function BatchCard({ batch, canAttach }: { batch: Batch; canAttach: boolean }) {
  const classifications = useClassifications(batch);
  const deadline = storageDeadlineAlert(batch.received_at, batch.storage_deadline_hours);
  const composition = batchComposition(batch.id, batch.composition);
  return (
    <div className="batch-card-body">
      <div className="batch-facts">
        <Fact label="Код:" value={orDash(batch.code)} />
        <Fact label="ФККО:" value={orDash(batch.fkko_code)} />
        <Fact label="Класс:" value={hazardClassNumeral(batch.hazard_class)} />
        <Fact label="Статус:" value={statusLabel(batch.status)} />
        <Fact label="Объём:" value={volumeText(batch)} />
        <Fact label="Подразделение:" value={orDash(batch.source_department)} />
      </div>
      {deadline.text !== "" && (
        <div className={clsx(DEADLINE_STYLES[deadline.kind], "batch-deadline")}>
          {deadline.text}
        </div>
      )}
      <section aria-label="Состав отходов">
        <h4 className="batch-section-title">Состав отходов</h4>
        <p className="batch-text">{composition === "" ? DASH : composition}</p>
      </section>
      <BatchDocumentsPanel batch={batch} canAttach={canAttach} />
      <section aria-label="Баланс, т">
        <h4 className="batch-section-title">Баланс, т</h4>
        <div className="batch-tiles">
          <Tile label="Поступило" value={fixedOrDash(batch.volume_tons, 2)} />
          <Tile label="Обработано" value={fixedOrDash(batch.processed_tons, 2, "0")} />
          <Tile label="Остаток" value={fixedOrDash(batch.remaining_tons, 2)} />
        </div>
      </section>
      {classifications.length > 0 && (
        <section aria-label="Классификация">
          <h4 className="batch-section-title">Классификация</h4>
          {classifications.map((entry) => (
            <div key={entry.id} className="batch-classification surface-muted">
              <div>
                {operationTypeLabel(entry.operation_type)} ·{" "}
                {(entry.operation_at ?? "").slice(0, 16)}
              </div>
              <div className="batch-muted">{entry.notes || entry.user_name || DASH}</div>
            </div>
          ))}
        </section>
      )}
    </div>
  );
}
