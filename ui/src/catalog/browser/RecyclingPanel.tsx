import type { FkkoEntry } from "../fkkoEntry";
import { orDash } from "../../foundation/vocabulary";

/** The recommended recycling technology and its economic note for the selected entry. */
export function RecyclingPanel({ entry }: { entry: FkkoEntry }) {
  const heading = `${entry.fkko_code} — ${entry.name}`;
  return (
    <section className="recycling-panel" aria-label={heading}>
      <h3 className="recycling-panel-title">{heading}</h3>
      <div className="recycling-panel-blocks">
        <div className="surface-panel recycling-block">
          <h4>Технология переработки</h4>
          <p>{orDash(entry.recycling_technology)}</p>
        </div>
        <div className="surface-panel recycling-block">
          <h4>Экономическая целесообразность</h4>
          <p>{orDash(entry.economic_note)}</p>
        </div>
      </div>
    </section>
  );
}
