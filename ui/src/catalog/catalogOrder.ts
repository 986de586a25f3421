/** The fields that decide catalog order. */
export interface Orderable {
  fkko_code?: string | null;
  name?: string | null;
  code?: string | null;
}

const russian = new Intl.Collator("ru", { sensitivity: "base" });

/** Catalog order: the code's digits, then the name under Russian collation; stable. */
export function sortCatalog<T extends Orderable>(list: readonly T[]): T[] {
  const keyed = list.map((entry, index) => ({
    entry,
    index,
    digits: (entry.fkko_code ?? "").replace(/\D/gu, ""),
  }));
  keyed.sort((a, b) => {
    if (a.digits !== b.digits) return a.digits < b.digits ? -1 : 1;
    return russian.compare(a.entry.name ?? "", b.entry.name ?? "") || a.index - b.index;
  });
  return keyed.map((item) => item.entry);
}

export const HIDDEN_CODES: ReadonlySet<string> = new Set(["WT-SLUDGE", "WT-OIL", "WT-CHEM"]);
const HIDING_THRESHOLD = 100;

/** A list of more than 100 entries loses the server's three catch-all waste types. */
export function applyHidingRule<T extends Orderable>(list: readonly T[]): T[] {
  if (list.length <= HIDING_THRESHOLD) return [...list];
  return list.filter((entry) => !(typeof entry.code === "string" && HIDDEN_CODES.has(entry.code)));
}
