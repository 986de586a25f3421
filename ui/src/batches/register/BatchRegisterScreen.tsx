import { clsx } from "clsx";
import { memo, useCallback, useMemo, useRef, useState } from "react";
import { useDataLoader } from "../../foundation/data/useDataLoader";
import { fetchBatches } from "../../foundation/server/serverFacade";
import type { Batch } from "../../foundation/server/serverTypes";
import { Card } from "../../foundation/widgets/Card";
import { Skeleton } from "../../foundation/widgets/Skeleton";
import { StatusBadge } from "../../foundation/widgets/StatusBadge";
import { VirtualTableBody } from "../../foundation/widgets/VirtualTableBody";
import { filterBatches, followSelection } from "../batchSearch";
import { BatchCard } from "./BatchCard";

/** Rows are one fixed height, so that only the rows in view need to be built. */
export const REGISTER_ROW_HEIGHT = 48;
const NO_BATCHES: readonly Batch[] = [];

interface BatchRegisterScreenProps {
  refreshCounter: number;
  /** The header's search text. */
  search: string;
  /** Whether the user may attach a confirming document to a batch. */
  canAttach: boolean;
}

interface RegisterRowProps {
  batch: Batch;
  selected: boolean;
  onSelect: (id: number) => void;
}

const RegisterRow = memo(function RegisterRow({ batch, selected, onSelect }: RegisterRowProps) {
  return (
    <tr
      className={clsx("register-row", selected && "row-selected")}
      aria-selected={selected}
      data-batch-id={batch.id}
      tabIndex={0}
      onClick={() => onSelect(batch.id)}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          onSelect(batch.id);
        }
      }}
    >
      <td className="register-code">
        <div className="register-cell">{batch.code}</div>
      </td>
      <td>
        <div className="register-cell" title={batch.name}>
          {batch.name}
        </div>
      </td>
      <td>
        <StatusBadge status={batch.status} />
      </td>
    </tr>
  );
});

/** Every batch on the server, narrowed by the header's search, beside the selected batch's card. */
export function BatchRegisterScreen({
  refreshCounter,
  search,
  canAttach,
}: BatchRegisterScreenProps) {
  const { data, loading, refreshing } = useDataLoader(fetchBatches, [refreshCounter]);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const scrollRef = useRef<HTMLDivElement>(null);

  const batches = data ?? NO_BATCHES;
  const filtered = useMemo(() => filterBatches(batches, search), [batches, search]);
  const selection = useMemo(() => followSelection(filtered, selectedId), [filtered, selectedId]);
  if (selection !== selectedId) setSelectedId(selection);
  const selected = useMemo(
    () => filtered.find((batch) => batch.id === selection),
    [filtered, selection],
  );

  const renderRows = useCallback(
    (start: number, end: number) =>
      filtered
        .slice(start, end)
        .map((batch) => (
          <RegisterRow
            key={batch.id}
            batch={batch}
            selected={batch.id === selection}
            onSelect={setSelectedId}
          />
        )),
    [filtered, selection],
  );

  if (loading) return <Skeleton className="skeleton-screen" aria-label="Загрузка партий" />;

  return (
    <div className="batch-panels batch-panels-register" data-refreshing={refreshing}>
      <Card className="batch-panel">
        <div className="batch-panel-head">
          <h2 className="batch-panel-title">Партии ({filtered.length})</h2>
        </div>
        <div className="batch-panel-scroll" ref={scrollRef} data-search={search}>
          <table className="table-ref register-table">
            <colgroup>
              <col style={{ width: "22%" }} />
              <col />
              <col style={{ width: "10.5rem" }} />
            </colgroup>
            <thead>
              <tr>
                <th scope="col">Код</th>
                <th scope="col">Название</th>
                <th scope="col">Статус</th>
              </tr>
            </thead>
            <VirtualTableBody
              rowCount={filtered.length}
              columnCount={3}
              scrollContainer={scrollRef}
              rowHeight={REGISTER_ROW_HEIGHT}
              renderRows={renderRows}
            />
          </table>
        </div>
      </Card>
      <Card className="batch-panel">
        <div className="batch-panel-head">
          <h2 className="batch-panel-title">Карточка партии</h2>
        </div>
        <div className="batch-panel-scroll batch-panel-body">
          {selected ? (
            <BatchCard batch={selected} canAttach={canAttach} />
          ) : (
            <p className="batch-muted">Выберите партию</p>
          )}
        </div>
      </Card>
    </div>
  );
}
