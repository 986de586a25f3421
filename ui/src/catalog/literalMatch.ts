/**
 * The literal rule: a query of one character found at the start of a field (on lists of more
 * than 100 entries), any longer query found anywhere in a field, after lower-casing both. The
 * word search finds everything this rule finds too, so that no entry found by typing its text as
 * the catalog writes it is ever lost.
 *
 * Each list is prepared once: the distinct lower-cased values of its searched fields are joined
 * into one text with a separator that no typed query holds, and each entry keeps the numbers of
 * its values. Descriptive fields repeat the same few texts thousands of times, so a query scans
 * about a third of the catalog's text with a few `indexOf` calls, then walks the entries.
 */

const SEPARATOR = "\u0000";

export interface LiteralIndex {
  /** Every distinct lower-cased field value, each followed by the separator. */
  text: string;
  /** Where each value starts in `text`; one more item marks the end. */
  valueStarts: Int32Array;
  /** The value of field f of entry i, at index i * fieldCount + f. */
  fieldValues: Int32Array;
  fieldCount: number;
}

/**
 * Numbers the field values. The first `ownFields` fields are each entry's own (names, codes);
 * the others repeat, so their values are shared, and a value equal to the previous entry's (the
 * common case in catalog order) is recognised without looking it up. The joined text is
 * lower-cased at once, which spares a string per value.
 */
export function buildLiteralIndex(
  list: readonly object[],
  fields: readonly string[],
  ownFields: number,
): LiteralIndex {
  const fieldCount = fields.length;
  const fieldValues = new Int32Array(list.length * fieldCount);
  const idsByText = new Map<unknown, number>();
  const parts: string[] = [];
  const newValue = (raw: unknown): number => {
    parts.push(typeof raw === "string" ? raw : "");
    return parts.length - 1;
  };
  const sharedValue = (raw: unknown): number => {
    let id = idsByText.get(raw);
    if (id === undefined) {
      id = newValue(raw);
      idsByText.set(raw, id);
    }
    return id;
  };
  const previous: unknown[] = fields.map(() => undefined);
  list.forEach((entry, index) => {
    const record = entry as Record<string, unknown>;
    fields.forEach((field, f) => {
      const raw = record[field];
      const at = index * fieldCount + f;
      if (f < ownFields) fieldValues[at] = newValue(raw);
      else if (index > 0 && raw === previous[f]) fieldValues[at] = fieldValues[at - fieldCount];
      else fieldValues[at] = sharedValue(raw);
      previous[f] = raw;
    });
  });
  const joined = parts.join(SEPARATOR) + SEPARATOR;
  let text = joined.toLowerCase();
  let lowered = parts;
  // A letter whose lower case is longer would move every later value: lower them one by one.
  if (text.length !== joined.length) {
    lowered = parts.map((part) => part.toLowerCase());
    text = lowered.join(SEPARATOR) + SEPARATOR;
  }
  const valueStarts = new Int32Array(parts.length + 1);
  lowered.forEach((part, value) => {
    valueStarts[value + 1] = valueStarts[value] + part.length + 1;
  });
  return { text, valueStarts, fieldValues, fieldCount };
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

/** Marks each value that contains the query, or starts with it. */
function markValues(index: LiteralIndex, query: string, prefix: boolean): Uint8Array {
  const { text, valueStarts } = index;
  const marked = new Uint8Array(valueStarts.length - 1);
  if (prefix) {
    for (let value = 0; value < marked.length; value += 1) {
      if (text.startsWith(query, valueStarts[value])) marked[value] = 1;
    }
    return marked;
  }
  let hit = text.indexOf(query);
  while (hit !== -1) {
    const value = valueAt(valueStarts, hit);
    marked[value] = 1;
    hit = text.indexOf(query, valueStarts[value + 1]);
  }
  return marked;
}

/** What the literal rule finds in an entry: in its first field (the name), in any other. */
export const LITERAL_IN_FIRST = 1;
export const LITERAL_IN_OTHER = 2;

/**
 * Per entry, where it holds the lower-cased query: in the first `prefixFields` fields from their
 * start when `prefix` is set, else anywhere in every field.
 */
export function literalMatch(
  list: readonly object[],
  index: LiteralIndex,
  fields: readonly string[],
  query: string,
  prefix: boolean,
  prefixFields: number,
): Uint8Array {
  const fieldCount = prefix ? prefixFields : index.fieldCount;
  const stride = index.fieldCount;
  const hits = new Uint8Array(list.length);
  let holds: (entry: number, field: number) => boolean;
  if (query.includes(SEPARATOR)) {
    // The rare query that holds the separator itself is matched field by field.
    holds = (entry, f) => {
      const value = (list[entry] as Record<string, unknown>)[fields[f]];
      if (typeof value !== "string") return false;
      const lowered = value.toLowerCase();
      return prefix ? lowered.startsWith(query) : lowered.includes(query);
    };
  } else {
    const marked = markValues(index, query, prefix);
    const { fieldValues } = index;
    holds = (entry, f) => marked[fieldValues[entry * stride + f]] === 1;
  }
  for (let entry = 0; entry < list.length; entry += 1) {
    let found = holds(entry, 0) ? LITERAL_IN_FIRST : 0;
    for (let f = 1; f < fieldCount && found < LITERAL_IN_OTHER; f += 1) {
      if (holds(entry, f)) found |= LITERAL_IN_OTHER;
    }
    hits[entry] = found;
  }
  return hits;
}
