/**
 * The two searches over catalog lists. The catalog is searched on every keystroke, so each list
 * is prepared once: its lower-cased fields are joined into one text with a separator that no
 * typed query holds, and a query becomes a few `indexOf` calls over that text.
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
  /** Every entry's lower-cased fields, each followed by the separator. */
  text: string;
  /** Where each entry's first field starts in `text`; one more item marks the end. */
  entryStarts: Int32Array;
  /** Where field f of entry i starts: index i * fieldCount + f. */
  fieldStarts: Int32Array;
}

const prepared = new WeakMap<object, Map<string, PreparedList>>();

function fieldText(entry: SearchRecord, field: string): string {
  const value = (entry as Record<string, unknown>)[field];
  return typeof value === "string" ? value.toLowerCase() : "";
}

function prepare(list: readonly SearchRecord[], fields: FieldSet): PreparedList {
  const fieldCount = fields.substring.length;
  const parts: string[] = [];
  const entryStarts = new Int32Array(list.length + 1);
  const fieldStarts = new Int32Array(list.length * fieldCount);
  let offset = 0;
  list.forEach((entry, index) => {
    entryStarts[index] = offset;
    fields.substring.forEach((field, f) => {
      const text = fieldText(entry, field);
      fieldStarts[index * fieldCount + f] = offset;
      parts.push(text, SEPARATOR);
      offset += text.length + 1;
    });
  });
  entryStarts[list.length] = offset;
  return { text: parts.join(""), entryStarts, fieldStarts };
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

/** The entry whose part of the text holds the position. */
function entryAt(starts: Int32Array, position: number): number {
  let low = 0;
  let high = starts.length - 2;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (starts[middle] <= position) low = middle;
    else high = middle - 1;
  }
  return low;
}

function substringMatches<T extends SearchRecord>(
  list: readonly T[],
  index: PreparedList,
  query: string,
): T[] {
  const found: T[] = [];
  let position = index.text.indexOf(query);
  while (position !== -1 && found.length < SUBSTRING_LIMIT) {
    const entry = entryAt(index.entryStarts, position);
    found.push(list[entry]);
    position = index.text.indexOf(query, index.entryStarts[entry + 1]);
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
      if (index.text.startsWith(query, index.fieldStarts[entry * fieldCount + f])) {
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
  return prefix ? prefixMatches(list, index, fields, query) : substringMatches(list, index, query);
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
