import { memo, type ReactNode } from "react";
import { criterionText, hazardClassNumeral } from "../../foundation/vocabulary";
import type { FkkoEntry } from "../fkkoEntry";
import { MatchedText } from "./MatchedText";

/** An empty or absent text is shown as a dash. */
export function orDash(text: string | null | undefined): string {
  return text && text.trim() !== "" ? text : "—";
}

interface Column {
  header: string;
  width: string;
  cell: (entry: FkkoEntry) => string;
  className?: string;
  /** How the text is drawn, when not as it is. */
  draw?: (text: string) => ReactNode;
  /** Whether the words that the search matched are marked in it. */
  marksMatches?: boolean;
}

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

export const CATALOG_COLUMNS: readonly Column[] = [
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
  return (
    <tr
      className={selected ? "fkko-virtual-row row-selected" : "fkko-virtual-row"}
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
      {CATALOG_COLUMNS.map((column) => {
        const text = column.cell(entry);
        return (
          <td key={column.header} className={column.className}>
            <div className="catalog-cell" title={text}>
              {column.marksMatches ? (
                <MatchedText text={text} terms={terms} />
              ) : column.draw ? (
                column.draw(text)
              ) : (
                text
              )}
            </div>
          </td>
        );
      })}
    </tr>
  );
});
