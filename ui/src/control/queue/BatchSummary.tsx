import type { Batch } from "../../foundation/server/serverTypes";
import { DASH } from "../../foundation/vocabulary";

/** The batch a dialog decides on: code and name, and its FKKO code below. */
export function BatchSummary({ batch }: { batch: Batch }) {
  return (
    <div className="surface-muted decision-summary">
      <p className="decision-summary-name">
        {batch.code} — {batch.name}
      </p>
      <p className="decision-summary-fkko">ФККО: {batch.fkko_code || DASH}</p>
    </div>
  );
}
