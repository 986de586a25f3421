import { useCallback, useDeferredValue, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Card } from "../../foundation/widgets/Card";
import { SearchField } from "../../foundation/widgets/SearchField";
import { Skeleton } from "../../foundation/widgets/Skeleton";
import { TableHead } from "../../foundation/widgets/TableHead";
import { VirtualTableBody } from "../../foundation/widgets/VirtualTableBody";
import { useDataLoader } from "../../foundation/data/useDataLoader";
import { loadCatalog } from "../catalogModel";
import { CATALOG_SEARCH_PLACEHOLDER, findInCatalog, type SearchOutcome } from "../catalogSearch";
import type { FkkoEntry } from "../fkkoEntry";
import { CATALOG_COLUMNS, CatalogRow } from "./CatalogRow";
import { HazardClassChips } from "./HazardClassChips";
import { RecyclingPanel } from "./RecyclingPanel";

export type CatalogBrowserMode = "reference" | "recycling";

const TITLES: Record<CatalogBrowserMode, string> = {
  reference: "Справочник ФККО",
  recycling: "Технологии переработки",
};

export const CATALOG_ROW_HEIGHT = 72;

interface CatalogBrowserScreenProps {
  mode: CatalogBrowserMode;
  refreshCounter: number;
  isActive: boolean;
  /** Where the full catalog comes from; the catalog held for the program run by default. */
  load?: () => Promise<FkkoEntry[]>;
}

/** The whole FKKO catalog in a searchable table; in mode "recycling" with the selected entry's notes. */
export function CatalogBrowserScreen({
  mode,
  refreshCounter,
  isActive,
  load = loadCatalog,
}: CatalogBrowserScreenProps) {
  const { data, loading, refreshing, error } = useDataLoader(load, [refreshCounter], isActive);
  const [query, setQuery] = useState("");
  const [hazardClass, setHazardClass] = useState<number | null>(null);
  const [selected, setSelected] = useState<FkkoEntry | null>(null);
  const deferredQuery = useDeferredValue(query);
  const scrollRef = useRef<HTMLDivElement>(null);

  const entries = useMemo(() => data ?? [], [data]);
  const outcome = useMemo(
    () => findInCatalog(entries, deferredQuery, { hazardClass }),
    [entries, deferredQuery, hazardClass],
  );
  const { rows, terms } = outcome;

  // A new query or class shows its results from the first row.
  useLayoutEffect(() => {
    if (scrollRef.current) scrollRef.current.scrollTop = 0;
  }, [deferredQuery, hazardClass]);

  // The arrow keys move the selection through the rows shown: the row is scrolled into view,
  // built by the virtual body on the next frames, and then given the focus.
  const stepSelection = useCallback(
    (from: FkkoEntry, step: 1 | -1) => {
      const index = rows.findIndex((entry) => entry.id === from.id) + step;
      const next = rows[index];
      const scroller = scrollRef.current;
      if (!next || !scroller) return;
      setSelected(next);
      const head = scroller.querySelector("thead")?.getBoundingClientRect().height ?? 0;
      const top = index * CATALOG_ROW_HEIGHT;
      if (top < scroller.scrollTop) scroller.scrollTop = top;
      const bottom = top + CATALOG_ROW_HEIGHT + head;
      if (bottom > scroller.scrollTop + scroller.clientHeight) {
        scroller.scrollTop = bottom - scroller.clientHeight;
      }
      const focusRow = (attempts: number) => {
        const row = scroller.querySelector<HTMLElement>(`[data-entry-id="${next.id}"]`);
        if (row) row.focus({ preventScroll: true });
        else if (attempts > 0) requestAnimationFrame(() => focusRow(attempts - 1));
      };
      focusRow(3);
    },
    [rows],
  );

  const renderRows = useCallback(
    (start: number, end: number) =>
      rows
        .slice(start, end)
        .map((entry) => (
          <CatalogRow
            key={entry.id}
            entry={entry}
            terms={terms}
            selected={entry.id === selected?.id}
            onSelect={setSelected}
            onStep={stepSelection}
          />
        )),
    [rows, terms, selected, stepSelection],
  );

  if (loading) {
    return <Skeleton className="catalog-skeleton" aria-label="Загрузка справочника" />;
  }

  return (
    <div className="catalog-browser" data-mode={mode}>
      <Card className="catalog-card" data-refreshing={refreshing}>
        <div className="catalog-head">
          <h2 className="catalog-title">
            {TITLES[mode]} ({rows.length} из {entries.length})
            {refreshing && <span className="refresh-indicator" aria-label="Обновление" />}
          </h2>
          <p className="catalog-legend">
            Критерий отнесения: ф — по ФККО-2002; р — расчётный метод; э — экспериментальный метод.
          </p>
          {error && (
            <p className="alert-error catalog-error" role="alert">
              {error.message}
            </p>
          )}
          <SearchField
            className="catalog-search"
            label="Поиск по справочнику"
            placeholder={CATALOG_SEARCH_PLACEHOLDER}
            query={query}
            onQueryChange={setQuery}
            onReset={() => {
              setQuery("");
              setHazardClass(null);
            }}
          >
            <HazardClassChips value={hazardClass} onChange={setHazardClass} />
          </SearchField>
          <SearchNotice outcome={outcome} />
        </div>
        <div className="catalog-table-scroll" ref={scrollRef} data-query={deferredQuery}>
          <table className="table-ref catalog-table">
            <TableHead columns={CATALOG_COLUMNS} />
            <VirtualTableBody
              rowCount={rows.length}
              columnCount={CATALOG_COLUMNS.length}
              scrollContainer={scrollRef}
              rowHeight={CATALOG_ROW_HEIGHT}
              renderRows={renderRows}
            />
          </table>
          {rows.length === 0 && deferredQuery.trim() !== "" && (
            <p className="catalog-empty" role="status">
              Ничего не найдено
            </p>
          )}
        </div>
      </Card>
      {mode === "recycling" && selected && <RecyclingPanel entry={selected} />}
    </div>
  );
}

/** What the user should know about how the rows were found, and how many were left out. */
function SearchNotice({ outcome }: { outcome: SearchOutcome<FkkoEntry> }) {
  const lines: string[] = [];
  if (outcome.switchedQuery !== null) {
    lines.push(
      `Раскладка клавиатуры исправлена: показаны результаты для «${outcome.switchedQuery}»`,
    );
  }
  if (outcome.typoForgiven) lines.push("Точных совпадений нет, показаны похожие слова");
  if (outcome.total > outcome.rows.length) {
    lines.push(`Найдено ${outcome.total}, показаны первые ${outcome.rows.length}: уточните запрос`);
  }
  if (lines.length === 0) return null;
  return (
    <p className="catalog-notice" role="status">
      {lines.join(". ")}
    </p>
  );
}
