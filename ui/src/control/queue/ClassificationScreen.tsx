import { useCallback, useMemo, useRef, useState } from "react";
import { useDataLoader } from "../../foundation/data/useDataLoader";
import {
  classifyBatch,
  fetchBatches,
  fetchClassificationHistory,
  rejectBatch,
} from "../../foundation/server/serverFacade";
import type { Batch, ClassificationHistoryEntry } from "../../foundation/server/serverTypes";
import { canClassify } from "../../foundation/session/roles";
import { useAuth } from "../../foundation/session/useAuth";
import { hazardClassNumeral } from "../../foundation/vocabulary";
import { Button } from "../../foundation/widgets/Button";
import { Card } from "../../foundation/widgets/Card";
import { SearchField } from "../../foundation/widgets/SearchField";
import { Skeleton } from "../../foundation/widgets/Skeleton";
import { TableHead, type ColumnHead } from "../../foundation/widgets/TableHead";
import { batchLabel, decisionFailureText, searchQueue, tonsText } from "../classificationQueue";
import { ClassifyDialog } from "./ClassifyDialog";
import { HistoryPanel } from "./HistoryPanel";
import { RejectDialog } from "./RejectDialog";

const QUEUE_COLUMNS: readonly ColumnHead[] = [
  { header: "Код" },
  { header: "Название" },
  { header: "ФККО" },
  { header: "Кл." },
  { header: "т", headerClassName: "numeric" },
  { header: "Действия" },
];

const loadQueue = () => fetchBatches({ status: "accepted" });

interface ClassificationScreenProps {
  refreshCounter: number;
  refreshAll: () => void;
}

interface ShownHistory {
  label: string;
  entries: ClassificationHistoryEntry[];
}

/** The batches awaiting classification, with their histories and the two decisions on them. */
export function ClassificationScreen({ refreshCounter, refreshAll }: ClassificationScreenProps) {
  const { user } = useAuth();
  const mayDecide = canClassify(user?.role ?? "");
  const { data, loading, refreshing } = useDataLoader(loadQueue, [refreshCounter]);
  const [query, setQuery] = useState("");
  const [history, setHistory] = useState<ShownHistory | null>(null);
  const [classifyTarget, setClassifyTarget] = useState<Batch | null>(null);
  const [rejectTarget, setRejectTarget] = useState<Batch | null>(null);
  const [busy, setBusy] = useState(false);
  const [errorText, setErrorText] = useState("");
  const [successText, setSuccessText] = useState("");
  const historyRequest = useRef(0);

  const queue = useMemo(() => searchQueue(data ?? [], query), [data, query]);

  const showHistory = useCallback(async (batch: Batch) => {
    const label = batchLabel(batch);
    const request = ++historyRequest.current;
    setHistory({ label, entries: [] });
    const entries = await fetchClassificationHistory(batch.id).catch(() => []);
    // A later press replaces this panel; its answer must not overwrite the newer one.
    if (request !== historyRequest.current) return;
    setHistory({ label, entries: Array.isArray(entries) ? entries : [] });
  }, []);

  const closeHistory = useCallback(() => {
    historyRequest.current += 1;
    setHistory(null);
  }, []);

  /** Sends one decision; resolves with the failure's text for the dialog, or nothing. */
  const decide = useCallback(
    async (send: () => Promise<unknown>, success: string, close: () => void) => {
      setBusy(true);
      setErrorText("");
      try {
        await send();
        setSuccessText(success);
        close();
        refreshAll();
        return undefined;
      } catch (failure) {
        const text = decisionFailureText(failure);
        setErrorText(text);
        return text;
      } finally {
        setBusy(false);
      }
    },
    [refreshAll],
  );

  if (loading) {
    return <Skeleton className="skeleton-screen" aria-label="Загрузка очереди" />;
  }

  const emptyText = query.trim() !== "" ? "Партии не найдены" : "Очередь пуста";

  return (
    <div className="control-screen" data-refreshing={refreshing}>
      {errorText && (
        <p className="alert-error control-alert" role="alert">
          {errorText}
        </p>
      )}
      {successText && (
        <p className="alert-success control-alert" role="status">
          {successText}
        </p>
      )}
      <Card className="control-card">
        <div className="control-head">
          <h2 className="control-title">
            Очередь классификации ({queue.length})
            {refreshing && <span className="refresh-indicator" aria-label="Обновление" />}
          </h2>
          <SearchField
            className="control-search"
            label="Поиск в очереди"
            placeholder="Поиск по коду, названию или ФККО..."
            query={query}
            onQueryChange={setQuery}
          />
        </div>
        <div className="control-table-wrap">
          <table className="table-ref control-table queue-table">
            <TableHead columns={QUEUE_COLUMNS} />
            <tbody>
              {queue.map((batch) => (
                <tr key={batch.id}>
                  <td className="queue-code">{batch.code}</td>
                  <td>{batch.name}</td>
                  <td className="mono">{batch.fkko_code}</td>
                  <td>{hazardClassNumeral(batch.hazard_class)}</td>
                  <td className="numeric">{tonsText(batch.volume_tons)}</td>
                  <td>
                    <div className="queue-actions">
                      <Button
                        variant="secondary"
                        size="sm"
                        aria-label={`История ${batchLabel(batch)}`}
                        onClick={() => void showHistory(batch)}
                      >
                        История
                      </Button>
                      {mayDecide && (
                        <>
                          <Button
                            size="sm"
                            aria-label={`Подтвердить ${batchLabel(batch)}`}
                            disabled={busy}
                            onClick={() => setClassifyTarget(batch)}
                          >
                            Подтвердить
                          </Button>
                          <Button
                            variant="danger"
                            size="sm"
                            aria-label={`Отклонить ${batchLabel(batch)}`}
                            disabled={busy}
                            onClick={() => setRejectTarget(batch)}
                          >
                            Отклонить
                          </Button>
                        </>
                      )}
                    </div>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {queue.length === 0 && <p className="control-empty">{emptyText}</p>}
        </div>
      </Card>
      {history && (
        <HistoryPanel label={history.label} entries={history.entries} onClose={closeHistory} />
      )}
      {classifyTarget && (
        <ClassifyDialog
          key={classifyTarget.id}
          batch={classifyTarget}
          busy={busy}
          onCancel={() => setClassifyTarget(null)}
          onConfirm={(hazardClass, note) =>
            decide(
              () =>
                classifyBatch(classifyTarget.id, {
                  hazard_class: hazardClass,
                  classification_note: note,
                }),
              `Партия ${classifyTarget.code} классифицирована`,
              () => setClassifyTarget(null),
            )
          }
        />
      )}
      {rejectTarget && (
        <RejectDialog
          key={rejectTarget.id}
          batch={rejectTarget}
          busy={busy}
          onCancel={() => setRejectTarget(null)}
          onReject={(reason) =>
            decide(
              () => rejectBatch(rejectTarget.id, { reason }),
              `Партия ${rejectTarget.code} отклонена`,
              () => setRejectTarget(null),
            )
          }
        />
      )}
    </div>
  );
}
