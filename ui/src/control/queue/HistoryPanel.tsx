import type { ClassificationHistoryEntry } from "../../foundation/server/serverTypes";
import { Button } from "../../foundation/widgets/Button";
import { DASH, operationTypeLabel } from "../../foundation/vocabulary";

interface HistoryPanelProps {
  label: string;
  entries: readonly ClassificationHistoryEntry[];
  onClose: () => void;
}

/** One batch's classification history below the queue. */
export function HistoryPanel({ label, entries, onClose }: HistoryPanelProps) {
  const title = `История классификации ${label}`;
  return (
    <section className="card history-panel" aria-label={title}>
      <header className="history-panel-head">
        <h3 className="history-panel-title">{title}</h3>
        <Button variant="ghost" size="sm" onClick={onClose}>
          Закрыть
        </Button>
      </header>
      {entries.length === 0 ? (
        <p className="control-empty">Нет записей</p>
      ) : (
        <ul className="history-list">
          {entries.map((entry) => (
            <li key={entry.id} className="surface-muted history-entry">
              <p className="history-entry-head">
                {operationTypeLabel(entry.operation_type)} ·{" "}
                {(entry.operation_at ?? "").slice(0, 16)}
              </p>
              <p className="history-entry-notes">{entry.notes || DASH}</p>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
