/**
 * The two searches over catalog lists. The catalog is searched on every keystroke, so each list
 * is prepared once: the distinct lower-cased values of its searched fields are joined into one
 * text with a separator that no typed query holds, and each entry keeps the numbers of its
 * values. Descriptive fields repeat the same few texts thousands of times, so a query scans
 * about a third of the catalog's text with a few `indexOf` calls, then walks the entries.
 */

type SearchRecord = object;

const SEPARATOR = "\u0000";
const PREFIX_THRESHOLD = 100;
const PREFIX_LIMIT = 80;
const SUBSTRING_LIMIT = 500;

interface FieldSet {
  name: string;
  /** Searched for a query of two characters or more, and one character on short lists. */
  substring: readonly string[];
  /** How many of the first substring fields a one-character query is matched against. */
  prefixCount: number;
}

const BROWSER_FIELDS: FieldSet = {
  name: "browser",
  substring: [
    "name",
    "fkko_code",
    "code",
    "production",
    "process",
    "aggregate_state",
    "recycling_technology",
  ],
  prefixCount: 5,
};

const REGISTRATION_FIELDS: FieldSet = {
  name: "registration",
  substring: ["name", "fkko_code", "code"],
  prefixCount: 3,
};

interface PreparedList {
  /** Every distinct lower-cased field value, each followed by the separator. */
  text: string;
  /** Where each value starts in `text`; one more item marks the end. */
  valueStarts: Int32Array;
  /** The value of field f of entry i, at index i * fieldCount + f. */
  fieldValues: Int32Array;
  /**
   * Where the text of the values that entries 0 to i use ends. Values are numbered in order of
   * first use, so a search can judge the first entries before it has scanned the whole text.
   */
  usedTextEnds: Int32Array;
}

const prepared = new WeakMap<object, Map<string, PreparedList>>();

function fieldText(entry: SearchRecord, field: string): string {
  const value = (entry as Record<string, unknown>)[field];
  return typeof value === "string" ? value.toLowerCase() : "";
}

function prepare(list: readonly SearchRecord[], fields: FieldSet): PreparedList {
  const fieldCount = fields.substring.length;
  const fieldValues = new Int32Array(list.length * fieldCount);
  const usedTextEnds = new Int32Array(list.length);
  // Values by their own text first, so that a text repeated on thousands of records is
  // lower-cased once; two texts that differ only in case then share one value.
  const idsByText = new Map<unknown, number>();
  const idsByLowered = new Map<string, number>();
  const parts: string[] = [];
  const starts: number[] = [];
  let offset = 0;
  const valueId = (raw: unknown): number => {
    let id = idsByText.get(raw);
    if (id !== undefined) return id;
    const lowered = typeof raw === "string" ? raw.toLowerCase() : "";
    id = idsByLowered.get(lowered);
    if (id === undefined) {
      id = starts.length;
      idsByLowered.set(lowered, id);
      starts.push(offset);
      parts.push(lowered, SEPARATOR);
      offset += lowered.length + 1;
    }
    idsByText.set(raw, id);
    return id;
  };
  list.forEach((entry, index) => {
    const record = entry as Record<string, unknown>;
    fields.substring.forEach((field, f) => {
      fieldValues[index * fieldCount + f] = valueId(record[field]);
    });
    usedTextEnds[index] = offset;
  });
  starts.push(offset);
  return { text: parts.join(""), valueStarts: Int32Array.from(starts), fieldValues, usedTextEnds };
}

function preparedFor(list: readonly SearchRecord[], fields: FieldSet): PreparedList {
  let byFields = prepared.get(list);
  if (!byFields) {
    byFields = new Map();
    prepared.set(list, byFields);
  }
  let ready = byFields.get(fields.name);
  if (!ready) {
    ready = prepare(list, fields);
    byFields.set(fields.name, ready);
  }
  return ready;
}

/** The value whose part of the text holds the position. */
function valueAt(starts: Int32Array, position: number): number {
  let low = 0;
  let high = starts.length - 2;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= position) low = middle;
    else high = middle - 1;
  }
  return low;
}

/**
 * Marks the values that contain the query as the search needs them: the text is scanned only up
 * to the values that the entries judged so far use, so a common query stops early.
 */
class ValueScanner {
  readonly marked: Uint8Array;
  private nextHit: number;

  constructor(
    private readonly index: PreparedList,
    private readonly query: string,
  ) {
    this.marked = new Uint8Array(index.valueStarts.length - 1);
    this.nextHit = index.text.indexOf(query);
  }

  scanUpTo(end: number): void {
    const { text, valueStarts } = this.index;
    while (this.nextHit !== -1 && this.nextHit < end) {
      const value = valueAt(valueStarts, this.nextHit);
      this.marked[value] = 1;
      this.nextHit = text.indexOf(this.query, valueStarts[value + 1]);
    }
  }
}

function substringMatches<T extends SearchRecord>(
  list: readonly T[],
  index: PreparedList,
  fieldCount: number,
  query: string,
): T[] {
  const scanner = new ValueScanner(index, query);
  const found: T[] = [];
  for (let entry = 0; entry < list.length && found.length < SUBSTRING_LIMIT; entry += 1) {
    scanner.scanUpTo(index.usedTextEnds[entry]);
    const first = entry * fieldCount;
    for (let f = 0; f < fieldCount; f += 1) {
      if (scanner.marked[index.fieldValues[first + f]] === 1) {
        found.push(list[entry]);
        break;
      }
    }
  }
  return found;
}

function prefixMatches<T extends SearchRecord>(
  list: readonly T[],
  index: PreparedList,
  fields: FieldSet,
  query: string,
): T[] {
  const found: T[] = [];
  const fieldCount = fields.substring.length;
  for (let entry = 0; entry < list.length && found.length < PREFIX_LIMIT; entry += 1) {
    for (let f = 0; f < fields.prefixCount; f += 1) {
      const value = index.fieldValues[entry * fieldCount + f];
      if (index.text.startsWith(query, index.valueStarts[value])) {
        found.push(list[entry]);
        break;
      }
    }
  }
  return found;
}

/** The plain rule, field by field, for the rare query that holds the separator itself. */
function directMatches<T extends SearchRecord>(
  list: readonly T[],
  fields: readonly string[],
  query: string,
  prefix: boolean,
  limit: number,
): T[] {
  const found: T[] = [];
  for (const entry of list) {
    if (found.length >= limit) break;
    const hit = fields.some((field) => {
      const text = fieldText(entry, field);
      return prefix ? text.startsWith(query) : text.includes(query);
    });
    if (hit) found.push(entry);
  }
  return found;
}

function search<T extends SearchRecord>(
  list: readonly T[],
  rawQuery: string,
  fields: FieldSet,
): readonly T[] {
  const trimmed = rawQuery.trim();
  if (trimmed === "") return list;
  const query = trimmed.toLowerCase();
  const prefix = [...trimmed].length === 1 && list.length > PREFIX_THRESHOLD;
  if (query.includes(SEPARATOR)) {
    return prefix
      ? directMatches(
          list,
          fields.substring.slice(0, fields.prefixCount),
          query,
          true,
          PREFIX_LIMIT,
        )
      : directMatches(list, fields.substring, query, false, SUBSTRING_LIMIT);
  }
  const index = preparedFor(list, fields);
  return prefix
    ? prefixMatches(list, index, fields, query)
    : substringMatches(list, index, fields.substring.length, query);
}

/** The catalog browser's search over seven fields. */
export function searchCatalog<T extends SearchRecord>(
  list: readonly T[],
  query: string,
): readonly T[] {
  return search(list, query, BROWSER_FIELDS);
}

/** The registration form's search over name and codes. */
export function searchRegistrable<T extends SearchRecord>(
  list: readonly T[],
  query: string,
): readonly T[] {
  return search(list, query, REGISTRATION_FIELDS);
}

/** Builds a list's search text ahead of the first keystroke. */
export function prepareCatalogSearch(list: readonly SearchRecord[]): void {
  preparedFor(list, BROWSER_FIELDS);
}

export function prepareRegistrableSearch(list: readonly SearchRecord[]): void {
  preparedFor(list, REGISTRATION_FIELDS);
}
