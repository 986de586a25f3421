/**
 * The literal rule: a query of one character found at the start of a field (on lists of more
 * than 100 entries), any longer query found anywhere in a field, after lower-casing both. The
 * word search finds everything this rule finds too, so that no entry found by typing its text as
 * the catalog writes it is ever lost.
 *
 * Each list is prepared once: the distinct lower-cased values of its searched fields are joined
 * into one text with a separator that no typed query holds, and each entry keeps the numbers of
 * its values. Descriptive fields repeat the same few texts thousands of times, so a query scans
 * about a third of the catalog's text with a few `indexOf` calls; the places of each value (which
 * entry, which field) are kept too, so that only the entries holding a found value are visited.
 */

import { pieceAt } from "./sortedSearch";

const SEPARATOR = "\u0000";

export interface LiteralIndex {
  /** Every distinct lower-cased field value, each followed by the separator. */
  text: string;
  /** Where each value starts in `text`; one more item marks the end. */
  valueStarts: Int32Array;
  /** The value of field f of entry i, at index i * fieldCount + f. */
  fieldValues: Int32Array;
  fieldCount: number;
  /** Where value v stands in `fieldValues`: `places` from `placeStarts[v]` to `placeStarts[v + 1]`. */
  placeStarts: Int32Array;
  places: Int32Array;
}

/** Groups the positions of `fieldValues` by value, in order. */
function placesOf(fieldValues: Int32Array, valueCount: number) {
  const placeStarts = new Int32Array(valueCount + 1);
  for (let at = 0; at < fieldValues.length; at += 1) placeStarts[fieldValues[at] + 1] += 1;
  for (let v = 0; v < valueCount; v += 1) placeStarts[v + 1] += placeStarts[v];
  const filled = placeStarts.slice(0, valueCount);
  const places = new Int32Array(fieldValues.length);
  for (let at = 0; at < fieldValues.length; at += 1) {
    const value = fieldValues[at];
    places[filled[value]] = at;
    filled[value] += 1;
  }
  return { placeStarts, places };
}

/**
 * Numbers the values of one field in `fieldValues`, adding new ones to `parts`. An own field
 * (names, codes) has a value per entry; the others repeat, so their values are shared, and a
 * value equal to the previous entry's (the common case in catalog order) is recognised without
 * looking it up.
 */
function numberField(
  list: readonly object[],
  field: string,
  f: number,
  own: boolean,
  index: { fieldValues: Int32Array; fieldCount: number; parts: string[] },
): void {
  const { fieldValues, fieldCount, parts } = index;
  const idsByText = new Map<unknown, number>();
  let previous: unknown = undefined;
  let previousId = -1;
  for (let entry = 0, at = f; entry < list.length; entry += 1, at += fieldCount) {
    const raw = (list[entry] as Record<string, unknown>)[field];
    let id = previousId;
    if (own || previousId === -1 || raw !== previous) {
      const known = own ? undefined : idsByText.get(raw);
      id = known ?? parts.length;
      if (known === undefined) {
        parts.push(typeof raw === "string" ? raw : "");
        if (!own) idsByText.set(raw, id);
      }
    }
    fieldValues[at] = id;
    previous = raw;
    previousId = id;
  }
}

/**
 * Numbers the field values, field by field: the first `ownFields` fields are each entry's own,
 * the others share equal values. The joined text is lower-cased at once, which spares a string
 * per value.
 */
export function buildLiteralIndex(
  list: readonly object[],
  fields: readonly string[],
  ownFields: number,
): LiteralIndex {
  const fieldCount = fields.length;
  const parts: string[] = [];
  const numbered = { fieldValues: new Int32Array(list.length * fieldCount), fieldCount, parts };
  for (let f = 0; f < fieldCount; f += 1) numberField(list, fields[f], f, f < ownFields, numbered);
  const { fieldValues } = numbered;
  const joined = parts.join(SEPARATOR) + SEPARATOR;
  let text = joined.toLowerCase();
  let lowered: string[] = parts;
  // A letter whose lower case is longer would move every later value: lower them one by one.
  if (text.length !== joined.length) {
    lowered = parts.map((part) => part.toLowerCase());
    text = lowered.join(SEPARATOR) + SEPARATOR;
  }
  const valueStarts = new Int32Array(parts.length + 1);
  for (let value = 0; value < lowered.length; value += 1) {
    valueStarts[value + 1] = valueStarts[value] + lowered[value].length + 1;
  }
  return { text, valueStarts, fieldValues, fieldCount, ...placesOf(fieldValues, parts.length) };
}

/**
 * The index of own fields `from` to `from + count` of the indexed list alone, drawn from its text:
 * own fields are numbered field by field, so their values stand side by side in the text.
 */
export function literalIndexOfOwnFields(
  index: LiteralIndex,
  from: number,
  count: number,
): LiteralIndex {
  const entryCount = index.fieldValues.length / index.fieldCount;
  const first = from * entryCount;
  const valueCount = count * entryCount;
  const offset = index.valueStarts[first];
  const valueStarts = new Int32Array(valueCount + 1);
  for (let value = 0; value <= valueCount; value += 1) {
    valueStarts[value] = index.valueStarts[first + value] - offset;
  }
  const fieldValues = new Int32Array(valueCount);
  for (let entry = 0; entry < entryCount; entry += 1) {
    for (let f = 0; f < count; f += 1) {
      fieldValues[entry * count + f] =
        index.fieldValues[entry * index.fieldCount + from + f] - first;
    }
  }
  return {
    text: index.text.slice(offset, offset + valueStarts[valueCount]),
    valueStarts,
    fieldValues,
    fieldCount: count,
    ...placesOf(fieldValues, valueCount),
  };
}

/**
 * The index of a list whose entries are each a copy of an entry of the indexed list, with the
 * same values in the first `fieldCount` fields: entry i of the list is entry `positions[i]` of the
 * indexed one. The text and its values are shared; only the entries' values and their places are
 * the list's own.
 */
export function literalIndexOfSubset(
  index: LiteralIndex,
  positions: Int32Array,
  fieldCount: number,
): LiteralIndex {
  const fieldValues = new Int32Array(positions.length * fieldCount);
  for (let entry = 0; entry < positions.length; entry += 1) {
    const from = positions[entry] * index.fieldCount;
    for (let f = 0; f < fieldCount; f += 1) {
      fieldValues[entry * fieldCount + f] = index.fieldValues[from + f];
    }
  }
  const valueCount = index.valueStarts.length - 1;
  return {
    text: index.text,
    valueStarts: index.valueStarts,
    fieldValues,
    fieldCount,
    ...placesOf(fieldValues, valueCount),
  };
}

/** The values that contain the query, or start with it, reading the whole text. */
function findValues(index: LiteralIndex, query: string, prefix: boolean): number[] {
  const { text, valueStarts } = index;
  const found: number[] = [];
  const valueCount = valueStarts.length - 1;
  if (prefix && query.length === 1) {
    const code = query.charCodeAt(0);
    for (let value = 0; value < valueCount; value += 1) {
      if (text.charCodeAt(valueStarts[value]) === code) found.push(value);
    }
  } else if (prefix) {
    for (let value = 0; value < valueCount; value += 1) {
      if (text.startsWith(query, valueStarts[value])) found.push(value);
    }
  } else {
    let hit = text.indexOf(query);
    while (hit !== -1) {
      const value = pieceAt(valueStarts, valueStarts.length - 1, hit);
      found.push(value);
      hit = text.indexOf(query, valueStarts[value + 1]);
    }
  }
  return found;
}

/**
 * The candidate values that contain the query. A word index can name the few values that may
 * hold a word, which spares reading the rest of the text.
 */
function findAmong(index: LiteralIndex, query: string, candidates: Iterable<number>): number[] {
  const { text, valueStarts } = index;
  const seen = new Set<number>();
  for (const value of candidates) {
    if (!seen.has(value) && text.slice(valueStarts[value], valueStarts[value + 1]).includes(query))
      seen.add(value);
  }
  return [...seen];
}

/** What the literal rule finds in an entry: in its first field (the name), in any other. */
export const LITERAL_IN_FIRST = 1;
export const LITERAL_IN_OTHER = 2;

/** Per entry, whether one of its first `fieldCount` fields holds a found value, and which. */
function entriesHolding(
  index: LiteralIndex,
  values: readonly number[],
  fieldCount: number,
): Uint8Array {
  const { fieldValues, placeStarts, places } = index;
  const stride = index.fieldCount;
  const hits = new Uint8Array(fieldValues.length / stride);
  for (const value of values) {
    for (let p = placeStarts[value]; p < placeStarts[value + 1]; p += 1) {
      const field = places[p] % stride;
      if (field < fieldCount) {
        hits[(places[p] - field) / stride] |= field === 0 ? LITERAL_IN_FIRST : LITERAL_IN_OTHER;
      }
    }
  }
  return hits;
}

/** The rare query that holds the separator itself is matched field by field. */
function matchFieldByField(
  list: readonly object[],
  fields: readonly string[],
  query: string,
  prefix: boolean,
): Uint8Array {
  const holds = (entry: object, field: string) => {
    const value = (entry as Record<string, unknown>)[field];
    if (typeof value !== "string") return false;
    const lowered = value.toLowerCase();
    return prefix ? lowered.startsWith(query) : lowered.includes(query);
  };
  return Uint8Array.from(list, (entry) => {
    let found = holds(entry, fields[0]) ? LITERAL_IN_FIRST : 0;
    if (fields.slice(1).some((field) => holds(entry, field))) found |= LITERAL_IN_OTHER;
    return found;
  });
}

/**
 * Per entry, where it holds the lower-cased query: in the first `prefixFields` fields from their
 * start when `prefix` is set, else anywhere in every field. When `candidates` is given, only those
 * values can hold the query, and only they are read.
 */
export function literalMatch(
  list: readonly object[],
  index: LiteralIndex,
  fields: readonly string[],
  query: string,
  prefix: boolean,
  prefixFields: number,
  candidates: Iterable<number> | null = null,
): Uint8Array {
  const fieldCount = prefix ? prefixFields : index.fieldCount;
  if (query.includes(SEPARATOR)) {
    return matchFieldByField(list, fields.slice(0, fieldCount), query, prefix);
  }
  const found =
    candidates !== null && !prefix
      ? findAmong(index, query, candidates)
      : findValues(index, query, prefix);
  return entriesHolding(index, found, fieldCount);
}
