import { clsx } from "clsx";
import { memo, useCallback, useDeferredValue, useLayoutEffect, useMemo, useRef } from "react";
import {
  CATALOG_SEARCH_PLACEHOLDER,
  drawCode,
  searchRegistrable,
  type RegistrableItem,
} from "../../catalog";
import { Card } from "../../foundation/widgets/Card";
import { SearchField } from "../../foundation/widgets/SearchField";
import { TableCells, TableHead, type Column } from "../../foundation/widgets/TableHead";
import { VirtualTableBody } from "../../foundation/widgets/VirtualTableBody";
import { hazardClassNumeral } from "../../foundation/vocabulary";

/** The rows are 4.5rem high; the list counts 72 px per row, which keeps its view filled. */
const COUNTED_ROW_HEIGHT = 72;

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** The code keeps one line: its column is as wide as a printed code, the name takes the rest. */
const REGISTRABLE_COLUMNS: readonly Column<RegistrableItem>[] = [
  {
    header: "Код по ФККО",
    width: "8.2rem",
    cell: (entry) => text(entry.fkko_code),
    className: "catalog-code",
    draw: drawCode,
  },
  { header: "Наименование вида отхода", cell: (entry) => text(entry.name) },
  { header: "Кл.", width: "2.8rem", cell: (entry) => hazardClassNumeral(entry.hazard_class) },
];

interface EntryRowProps {
  entry: RegistrableItem;
  selected: boolean;
  onChoose: (entry: RegistrableItem) => void;
}

const EntryRow = memo(function EntryRow({ entry, selected, onChoose }: EntryRowProps) {
  return (
    <tr
      className={clsx("fkko-virtual-row", selected && "row-selected")}
      aria-selected={selected}
      tabIndex={0}
      onClick={() => onChoose(entry)}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          onChoose(entry);
        }
      }}
    >
      <TableCells columns={REGISTRABLE_COLUMNS} row={entry} contentClassName="catalog-cell" />
    </tr>
  );
});

interface RegistrableCatalogProps {
  entries: readonly RegistrableItem[];
  query: string;
  onQueryChange: (query: string) => void;
  selected: RegistrableItem | null;
  onChoose: (entry: RegistrableItem) => void;
}

/** The registrable FKKO entries, filtered as the operator types, a click choosing one. */
export function RegistrableCatalog({
  entries,
  query,
  onQueryChange,
  selected,
  onChoose,
}: RegistrableCatalogProps) {
  const deferredQuery = useDeferredValue(query);
  const rows = useMemo(() => searchRegistrable(entries, deferredQuery), [entries, deferredQuery]);
  const scrollRef = useRef<HTMLDivElement>(null);

  // A new filter shows its results from the first row.
  useLayoutEffect(() => {
    if (scrollRef.current) scrollRef.current.scrollTop = 0;
  }, [deferredQuery]);

  const renderRows = useCallback(
    (start: number, end: number) =>
      rows
        .slice(start, end)
        .map((entry, offset) => (
          <EntryRow
            key={String(entry.id ?? `row-${start + offset}`)}
            entry={entry}
            selected={entry === selected}
            onChoose={onChoose}
          />
        )),
    [rows, selected, onChoose],
  );

  return (
    <Card className="batch-panel">
      <div className="batch-panel-head">
        <h2 className="batch-panel-title">
          Справочник ФККО ({rows.length} из {entries.length})
        </h2>
        <SearchField
          className="catalog-search"
          label="Поиск по справочнику"
          placeholder={CATALOG_SEARCH_PLACEHOLDER}
          query={query}
          onQueryChange={onQueryChange}
        />
        <p className="batch-hint">
          Для регистрации доступны отходы классов I–V. Используйте поиск для быстрого отбора.
        </p>
      </div>
      <div className="batch-panel-scroll" ref={scrollRef} data-query={deferredQuery}>
        <table className="table-ref catalog-table registrable-table">
          <TableHead columns={REGISTRABLE_COLUMNS} />
          <VirtualTableBody
            rowCount={rows.length}
            columnCount={REGISTRABLE_COLUMNS.length}
            scrollContainer={scrollRef}
            rowHeight={COUNTED_ROW_HEIGHT}
            renderRows={renderRows}
          />
        </table>
      </div>
    </Card>
  );
}
