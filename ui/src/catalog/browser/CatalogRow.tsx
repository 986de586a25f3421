import { clsx } from "clsx";
import { memo, useMemo, type ReactNode } from "react";
import { criterionText, hazardClassNumeral, orDash } from "../../foundation/vocabulary";
import { TableCells, type Column } from "../../foundation/widgets/TableHead";
import type { FkkoEntry } from "../fkkoEntry";
import { MatchedText } from "./MatchedText";

/** A catalog column; the name column marks the words that the search matched. */
type CatalogColumn = Column<FkkoEntry> & { marksMatches?: boolean };

/**
 * A printed FKKO code, "1 11 010 11 49 5", in two unbreakable halves: a narrow column wraps it
 * between the block and the type digits rather than leaving one digit on a line of its own.
 */
export function drawCode(code: string): ReactNode {
  const groups = code.split(" ");
  if (groups.length < 4) return code;
  return (
    <>
      <span className="catalog-code-part">{groups.slice(0, 3).join(" ")}</span>{" "}
      <span className="catalog-code-part">{groups.slice(3).join(" ")}</span>
    </>
  );
}

export const CATALOG_COLUMNS: readonly CatalogColumn[] = [
  {
    header: "Код по ФККО",
    width: "10%",
    cell: (e) => e.fkko_code,
    className: "catalog-code",
    draw: drawCode,
  },
  {
    header: "Наименование вида отхода",
    width: "19%",
    cell: (e) => orDash(e.name),
    marksMatches: true,
  },
  { header: "Производство", width: "12%", cell: (e) => orDash(e.production) },
  { header: "Процесс", width: "12%", cell: (e) => orDash(e.process) },
  {
    header: "Агрегатное состояние, физическая форма",
    width: "13%",
    cell: (e) => orDash(e.aggregate_state),
  },
  { header: "Кл.", width: "4%", cell: (e) => hazardClassNumeral(e.hazard_class) },
  { header: "Критерий отнесения", width: "15%", cell: (e) => criterionText(e.criterion) },
  { header: "Документ (основание)", width: "15%", cell: (e) => orDash(e.document_basis) },
];

interface CatalogRowProps {
  entry: FkkoEntry;
  /** Word starts that the search matched, marked in the name. */
  terms: readonly string[];
  selected: boolean;
  onSelect: (entry: FkkoEntry) => void;
  /** Moves the selection from this row to the next (1) or the previous (-1) one. */
  onStep: (entry: FkkoEntry, step: 1 | -1) => void;
}

/** One catalog entry as a 72 px table row; a click, Enter or Space selects it, the arrows move on. */
export const CatalogRow = memo(function CatalogRow({
  entry,
  terms,
  selected,
  onSelect,
  onStep,
}: CatalogRowProps) {
  const columns = useMemo(
    () =>
      CATALOG_COLUMNS.map((column) =>
        column.marksMatches
          ? { ...column, draw: (text: string) => <MatchedText text={text} terms={terms} /> }
          : column,
      ),
    [terms],
  );
  return (
    <tr
      className={clsx("fkko-virtual-row", selected && "row-selected")}
      aria-selected={selected}
      data-entry-id={entry.id}
      tabIndex={0}
      onClick={() => onSelect(entry)}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          onSelect(entry);
        } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
          event.preventDefault();
          onStep(entry, event.key === "ArrowDown" ? 1 : -1);
        }
      }}
    >
      <TableCells columns={columns} row={entry} contentClassName="catalog-cell" />
    </tr>
  );
});
