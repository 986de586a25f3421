/** The fields that decide catalog order. */
export interface Orderable {
  fkko_code?: string | null;
  name?: string | null;
  code?: string | null;
}

const russian = new Intl.Collator("ru", { sensitivity: "base" });

const isDigit = (code: number) => code >= 0x30 && code <= 0x39;

/** Compares the decimal digits of two texts, every other character skipped. */
function compareDigits(a: string, b: string): number {
  let i = 0;
  let j = 0;
  for (;;) {
    while (i < a.length && !isDigit(a.charCodeAt(i))) i += 1;
    while (j < b.length && !isDigit(b.charCodeAt(j))) j += 1;
    if (i === a.length || j === b.length)
      return (i === a.length ? 0 : 1) - (j === b.length ? 0 : 1);
    const difference = a.charCodeAt(i) - b.charCodeAt(j);
    if (difference !== 0) return difference;
    i += 1;
    j += 1;
  }
}

/** Whether the list already stands in catalog order, as the catalog file does. */
function inCatalogOrder(list: readonly Orderable[]): boolean {
  for (let i = 1; i < list.length; i += 1) {
    const before = list[i - 1];
    const after = list[i];
    const digits = compareDigits(before.fkko_code ?? "", after.fkko_code ?? "");
    if (digits > 0) return false;
    if (digits === 0 && russian.compare(before.name ?? "", after.name ?? "") > 0) return false;
  }
  return true;
}

/** Catalog order: the code's digits, then the name under Russian collation; stable. */
export function sortCatalog<T extends Orderable>(list: readonly T[]): T[] {
  if (inCatalogOrder(list)) return [...list];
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
