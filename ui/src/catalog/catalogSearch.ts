/**
 * The two searches over catalog lists, run on every keystroke. Every word of the query must
 * start a word of the entry in any order, after Russian stemming (so «лампа» finds «Лампы»),
 * with case, ё and punctuation not counting; a query that is a code or its start finds codes from
 * their start. Everything the literal rule finds (the query's text as it stands in a field) is
 * found too. Results come in three tiers, each in the list's order: code matches, entries whose
 * name holds every word, entries whose words are spread over the other fields.
 *
 * A query that finds nothing is tried once in the other keyboard layout, then with one wrong
 * letter forgiven in its longer words. A hazard class named in the query («1 класс») filters by
 * class, as the class chips do.
 */
import {
  buildLiteralIndex,
  LITERAL_IN_FIRST,
  LITERAL_IN_OTHER,
  literalIndexOfOwnFields,
  literalIndexOfSubset,
  literalMatch,
  type LiteralIndex,
} from "./literalMatch";
import {
  codeDigits,
  hazardClassInQuery,
  inOtherLayout,
  normalize,
  TYPO_MIN_LETTERS,
  wordsOf,
  wordStart,
} from "./searchWords";
import {
  buildWordIndex,
  markWordStart,
  markWordStartWithTypo,
  valuesWithWordContaining,
  wordIndexOfSubset,
  type WordIndex,
} from "./wordIndex";
import { lowerBound } from "./sortedSearch";

type SearchRecord = object;

/** The hint in every field that searches the catalog by code or name. */
export const CATALOG_SEARCH_PLACEHOLDER = "Поиск по коду ФККО или названию...";

const PREFIX_THRESHOLD = 100;
const PREFIX_LIMIT = 80;
const SEARCH_LIMIT = 500;
/** Query words beyond this many are not required; a query that long is pasted text. */
const MAX_WORDS = 30;

interface FieldSet {
  name: string;
  /** Searched by the literal rule for a query of two characters or more; the name first. */
  literal: readonly string[];
  /** How many of the first literal fields a one-character query is matched against. */
  prefixCount: number;
  /** The literal fields searched for words, the name first: every literal field but the codes. */
  wordFields: readonly number[];
}

const BROWSER_FIELDS: FieldSet = {
  name: "browser",
  literal: [
    "name",
    "fkko_code",
    "code",
    "production",
    "process",
    "aggregate_state",
    "recycling_technology",
  ],
  prefixCount: 5,
  wordFields: [0, 3, 4, 5, 6],
};

const REGISTRATION_FIELDS: FieldSet = {
  name: "registration",
  // The browser's first fields, so that a registrable list can share the browser's index.
  literal: BROWSER_FIELDS.literal.slice(0, 3),
  prefixCount: 3,
  wordFields: [0],
};

/** The literal fields that are each entry's own: name, printed code, code. */
const OWN_FIELDS = 3;
/** The literal fields that hold codes, after the name, which the word index leaves out. */
const FIRST_CODE_FIELD = 1;
const CODE_FIELDS = BROWSER_FIELDS.literal.slice(FIRST_CODE_FIELD, OWN_FIELDS);
/** Beyond this many candidate values, the literal rule reads the whole text instead. */
const CANDIDATE_LIMIT = 4000;

interface PreparedList {
  literal: LiteralIndex;
  words: WordIndex;
  /** The code fields alone, for the literal rule on queries that can be part of a code. */
  codes: LiteralIndex;
  /** The digits of each entry's code, from `fkko_code`, else from `code`, in code-unit order. */
  sortedDigits: readonly string[];
  /** The entry of each of `sortedDigits`. */
  sortedEntries: Int32Array;
  hazardClasses: Int8Array;
}

const prepared = new WeakMap<object, Map<string, PreparedList>>();

function digitsOf(value: unknown): string {
  return typeof value === "string" ? value.replace(/\D/g, "") : "";
}

/** Whether the texts stand in code-unit order already, as a list in catalog order does. */
function isSorted(texts: readonly string[]): boolean {
  for (let i = 1; i < texts.length; i += 1) {
    if (texts[i] < texts[i - 1]) return false;
  }
  return true;
}

function sortedCodeDigits(digits: readonly string[]) {
  if (isSorted(digits)) {
    const entries = new Int32Array(digits.length);
    for (let entry = 0; entry < entries.length; entry += 1) entries[entry] = entry;
    return { sortedDigits: digits, sortedEntries: entries };
  }
  const order = digits.map((_, entry) => entry).sort((a, b) => (digits[a] < digits[b] ? -1 : 1));
  return {
    sortedDigits: order.map((entry) => digits[entry]),
    sortedEntries: Int32Array.from(order),
  };
}

/** Marks the entries whose code digits start with the typed digits. */
function codeMatches(index: PreparedList, entryCount: number, code: string | null): Uint8Array {
  const hits = new Uint8Array(entryCount);
  if (code === null) return hits;
  const { sortedDigits, sortedEntries } = index;
  // No digit sorts after "9": the digits that start with `code` lie before `code` + ":".
  const to = lowerBound(sortedDigits, `${code}:`);
  for (let at = lowerBound(sortedDigits, code); at < to; at += 1) hits[sortedEntries[at]] = 1;
  return hits;
}

function prepare(list: readonly SearchRecord[], fields: FieldSet): PreparedList {
  const records = list as readonly Record<string, unknown>[];
  const literal = buildLiteralIndex(list, fields.literal, OWN_FIELDS);
  const digits = new Array<string>(records.length);
  const hazardClasses = new Int8Array(records.length);
  for (let entry = 0; entry < records.length; entry += 1) {
    const record = records[entry];
    digits[entry] = digitsOf(record.fkko_code) || digitsOf(record.code);
    hazardClasses[entry] = typeof record.hazard_class === "number" ? record.hazard_class : 0;
  }
  return {
    literal,
    words: buildWordIndex(literal, fields.wordFields),
    codes: literalIndexOfOwnFields(literal, FIRST_CODE_FIELD, CODE_FIELDS.length),
    ...sortedCodeDigits(digits),
    hazardClasses,
  };
}

/**
 * The index of a list whose entries are copies of entries of a prepared list, drawn from that
 * list's index instead of reading the text again: entry i of `list` is entry `positions[i]` of the
 * prepared one, with the same literal fields (the first `fields.literal.length`). Words are
 * shared, with those of the list's own word fields marked.
 */
function prepareSubset(
  list: readonly SearchRecord[],
  fields: FieldSet,
  whole: PreparedList,
  positions: Int32Array,
): PreparedList {
  const literal = literalIndexOfSubset(whole.literal, positions, fields.literal.length);
  const used = new Uint8Array(literal.valueStarts.length - 1);
  for (const f of fields.wordFields) {
    for (let at = f; at < literal.fieldValues.length; at += literal.fieldCount) {
      used[literal.fieldValues[at]] = 1;
    }
  }
  const entryOf = new Int32Array(whole.hazardClasses.length).fill(-1);
  const hazardClasses = new Int8Array(list.length);
  for (let entry = 0; entry < list.length; entry += 1) {
    entryOf[positions[entry]] = entry;
    hazardClasses[entry] = whole.hazardClasses[positions[entry]];
  }
  // The whole list's code order, kept to the list's entries.
  const sortedDigits: string[] = [];
  const sortedEntries = new Int32Array(list.length);
  for (let at = 0; at < whole.sortedEntries.length; at += 1) {
    const entry = entryOf[whole.sortedEntries[at]];
    if (entry === -1) continue;
    sortedEntries[sortedDigits.length] = entry;
    sortedDigits.push(whole.sortedDigits[at]);
  }
  return {
    literal,
    words: wordIndexOfSubset(whole.words, used),
    codes: literalIndexOfSubset(whole.codes, positions, CODE_FIELDS.length),
    sortedDigits,
    sortedEntries,
    hazardClasses,
  };
}

/** The indexes built for a list, by the name of their fields. */
function preparedLists(list: readonly SearchRecord[]): Map<string, PreparedList> {
  let byFields = prepared.get(list);
  if (!byFields) {
    byFields = new Map();
    prepared.set(list, byFields);
  }
  return byFields;
}

function preparedFor(list: readonly SearchRecord[], fields: FieldSet): PreparedList {
  const byFields = preparedLists(list);
  let ready = byFields.get(fields.name);
  if (!ready) {
    ready = prepare(list, fields);
    byFields.set(fields.name, ready);
  }
  return ready;
}

export interface SearchOptions {
  /** Only entries of this hazard class (1 to 5), as the class chips choose. */
  hazardClass?: number | null;
  /** Every match, beyond the limits of 80 and 500. */
  unlimited?: boolean;
}

export interface SearchOutcome<T> {
  /** The entries to show, in the order to show them, up to the limit. */
  rows: readonly T[];
  /** How many entries matched in all. */
  total: number;
  /** The query as typed in the other keyboard layout, when it is that text which found these. */
  switchedQuery: string | null;
  /** Whether the words were found only with one wrong letter forgiven. */
  typoForgiven: boolean;
  /** Word starts that matched, to mark them in names. */
  terms: readonly string[];
}

interface Attempt {
  text: string;
  forgiveTypos: boolean;
}

/** Matching entries by tier, each tier kept only up to the limit, and the count of all. */
interface Tiers<T> {
  code: T[];
  name: T[];
  spread: T[];
  total: number;
  terms: string[];
}

/**
 * Marks, per value, which of the query's words it holds (bit j for word j). A word that may have
 * one wrong letter also matches the catalog words that start like it but for that letter.
 */
function markWords(
  index: WordIndex,
  words: readonly string[],
  forgiveTypos: boolean,
  terms: string[],
): Uint32Array {
  const marks = new Uint32Array(index.valueCount);
  words.forEach((word, j) => {
    const start = wordStart(word);
    const bit = 1 << j;
    if (markWordStart(index, start, bit, marks) > 0) terms.push(start);
    if (forgiveTypos && [...word].length >= TYPO_MIN_LETTERS) {
      terms.push(...markWordStartWithTypo(index, start, bit, marks));
    }
  });
  return marks;
}

/**
 * Where each entry holds the query as typed. A query with a word in it can stand only in values
 * that hold a word containing that word, which the word index names; the codes, which it leaves
 * out, are read on their own when every character of the query can be part of a code.
 */
function literalHits(
  list: readonly SearchRecord[],
  index: PreparedList,
  fields: FieldSet,
  query: string,
  prefix: boolean,
): Uint8Array {
  const longest = prefix
    ? ""
    : wordsOf(normalize(query)).reduce((a, b) => (b.length > a.length ? b : a), "");
  const candidates =
    longest === "" ? null : valuesWithWordContaining(index.words, longest, CANDIDATE_LIMIT);
  if (candidates === null) {
    return literalMatch(list, index.literal, fields.literal, query, prefix, fields.prefixCount);
  }
  const hits = literalMatch(list, index.literal, fields.literal, query, false, 0, candidates);
  if ([...query].every((c) => index.codes.text.includes(c))) {
    const inCodes = literalMatch(list, index.codes, CODE_FIELDS, query, false, 0);
    for (let entry = 0; entry < hits.length; entry += 1) {
      if (inCodes[entry] !== 0) hits[entry] |= LITERAL_IN_OTHER;
    }
  }
  return hits;
}

function runAttempt<T extends SearchRecord>(
  list: readonly T[],
  index: PreparedList,
  fields: FieldSet,
  attempt: Attempt,
  chosenClass: number | null,
  limit: number,
): Tiers<T> {
  const trimmed = attempt.text.trim();
  const query = normalize(trimmed);
  let words = wordsOf(query);
  let hazardClass = chosenClass;
  const named = hazardClassInQuery(words);
  if (named) {
    hazardClass =
      chosenClass === null || chosenClass === named.hazardClass ? named.hazardClass : -1;
    words = named.rest;
  }
  words = words.slice(0, MAX_WORDS);
  const code = codeDigits(query);
  const codeHits = codeMatches(index, list.length, code);
  const terms: string[] = [];
  const marks = markWords(index.words, words, attempt.forgiveTypos, terms);
  const everyWord = (1 << words.length) - 1;
  // A query of only a class name matches the whole class.
  const classOnly = named !== null && words.length === 0 && code === null;

  const prefix = [...trimmed].length === 1 && list.length > PREFIX_THRESHOLD;
  // The literal rule stands for the text as typed; a forgiving attempt adds nothing to it.
  const literal = attempt.forgiveTypos
    ? new Uint8Array(list.length)
    : literalHits(list, index, fields, trimmed.toLowerCase(), prefix);
  // A class named in the query never hides what the literal rule finds.
  const literalBeyondClass = named !== null && chosenClass === null;

  const tiers: Tiers<T> = { code: [], name: [], spread: [], total: 0, terms };
  const { fieldValues, fieldCount } = index.literal;
  const wordFields = fields.wordFields;
  const take = (tier: T[], entry: T) => {
    tiers.total += 1;
    if (tier.length < limit) tier.push(entry);
  };
  for (let i = 0; i < list.length; i += 1) {
    if (hazardClass !== null && index.hazardClasses[i] !== hazardClass) {
      if (literalBeyondClass && literal[i] !== 0) take(tiers.spread, list[i]);
      continue;
    }
    if (codeHits[i] === 1) {
      take(tiers.code, list[i]);
      continue;
    }
    const row = i * fieldCount;
    const nameBits = marks[fieldValues[row]];
    const nameHoldsAll = everyWord !== 0 && (nameBits & everyWord) === everyWord;
    if (nameHoldsAll || classOnly || (literal[i] & LITERAL_IN_FIRST) !== 0) {
      take(tiers.name, list[i]);
      continue;
    }
    let bits = nameBits;
    for (let f = 1; f < wordFields.length; f += 1) {
      bits |= marks[fieldValues[row + wordFields[f]]];
    }
    const wordsHeld = everyWord !== 0 && (bits & everyWord) === everyWord;
    if (wordsHeld || literal[i] !== 0) take(tiers.spread, list[i]);
  }
  return tiers;
}

function search<T extends SearchRecord>(
  list: readonly T[],
  rawQuery: string,
  fields: FieldSet,
  options: SearchOptions,
): SearchOutcome<T> {
  const chosenClass = options.hazardClass ?? null;
  const trimmed = rawQuery.trim();
  if (trimmed === "") {
    const rows =
      chosenClass === null
        ? list
        : list.filter(
            (entry) => (entry as { hazard_class?: unknown }).hazard_class === chosenClass,
          );
    return { rows, total: rows.length, switchedQuery: null, typoForgiven: false, terms: [] };
  }
  const index = preparedFor(list, fields);
  const prefix = [...trimmed].length === 1 && list.length > PREFIX_THRESHOLD;
  const limit = options.unlimited ? Infinity : prefix ? PREFIX_LIMIT : SEARCH_LIMIT;
  const switched = inOtherLayout(trimmed);
  const attempts: Attempt[] = [{ text: trimmed, forgiveTypos: false }];
  if (switched !== null) attempts.push({ text: switched, forgiveTypos: false });
  attempts.push({ text: trimmed, forgiveTypos: true });
  if (switched !== null) attempts.push({ text: switched, forgiveTypos: true });

  let tiers: Tiers<T> | null = null;
  let used = attempts[0];
  for (const attempt of attempts) {
    tiers = runAttempt(list, index, fields, attempt, chosenClass, limit);
    used = attempt;
    if (tiers.total > 0) break;
  }
  const found = tiers as Tiers<T>;
  const rows = [...found.code, ...found.name, ...found.spread].slice(0, limit);
  return {
    rows,
    total: found.total,
    switchedQuery: found.total > 0 && used.text !== trimmed ? used.text : null,
    typoForgiven: found.total > 0 && used.forgiveTypos,
    terms: found.terms,
  };
}

/** The catalog browser's search, with the count of all matches and how they were found. */
export function findInCatalog<T extends SearchRecord>(
  list: readonly T[],
  query: string,
  options: SearchOptions = {},
): SearchOutcome<T> {
  return search(list, query, BROWSER_FIELDS, options);
}

/** The registration form's search over name and codes, told in full. */
export function findRegistrable<T extends SearchRecord>(
  list: readonly T[],
  query: string,
  options: SearchOptions = {},
): SearchOutcome<T> {
  return search(list, query, REGISTRATION_FIELDS, options);
}

/** The entries that the catalog browser shows for the query, in the order to show them. */
export function searchCatalog<T extends SearchRecord>(
  list: readonly T[],
  query: string,
): readonly T[] {
  return findInCatalog(list, query).rows;
}

/** The entries that the registration form offers for the query, in the order to show them. */
export function searchRegistrable<T extends SearchRecord>(
  list: readonly T[],
  query: string,
): readonly T[] {
  return findRegistrable(list, query).rows;
}

/** Builds a list's search indexes ahead of the first keystroke. */
export function prepareCatalogSearch(list: readonly SearchRecord[]): void {
  preparedFor(list, BROWSER_FIELDS);
}

/**
 * Builds the registration form's search indexes; when its entries are copies of entries of the
 * browser's list (`within`: that list, and where each entry stands in it), they are drawn from
 * that list's indexes, which are built first if they are not yet.
 */
export function prepareRegistrableSearch(
  list: readonly SearchRecord[],
  within: { list: readonly SearchRecord[]; positions: Int32Array } | null = null,
): void {
  const byFields = preparedLists(list);
  if (within === null || byFields.has(REGISTRATION_FIELDS.name)) {
    preparedFor(list, REGISTRATION_FIELDS);
    return;
  }
  const whole = preparedFor(within.list, BROWSER_FIELDS);
  byFields.set(
    REGISTRATION_FIELDS.name,
    prepareSubset(list, REGISTRATION_FIELDS, whole, within.positions),
  );
}
