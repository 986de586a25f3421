import type { Batch } from "../foundation/server/serverTypes";
import { statusLabel } from "../foundation/vocabulary";

function contains(field: string | null | undefined, query: string): boolean {
  return typeof field === "string" && field.toLowerCase().includes(query);
}

/** The batches whose code, name, department or status label hold the search text, in order. */
export function filterBatches(batches: readonly Batch[], search: string): readonly Batch[] {
  const query = search.trim().toLowerCase();
  if (query === "") return batches;
  return batches.filter(
    (batch) =>
      contains(batch.code, query) ||
      contains(batch.name, query) ||
      contains(batch.source_department, query) ||
      statusLabel(batch.status).toLowerCase().includes(query),
  );
}

/** The selection after the list changed: kept while listed, else the first batch, else none. */
export function followSelection(
  batches: readonly Pick<Batch, "id">[],
  selectedId: number | null,
): number | null {
  if (batches.length === 0) return null;
  if (selectedId !== null && batches.some((batch) => batch.id === selectedId)) return selectedId;
  return batches[0].id;
}
