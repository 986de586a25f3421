/**
 * How typed text and catalog text become comparable words: case, ё and punctuation do not
 * count, word forms share their Russian stem, and a word typed in the wrong keyboard layout or
 * with one wrong letter can still be recognised.
 */
import { stemmer } from "@orama/stemmers/russian";

/** Lower case, with ё read as е. */
export function normalize(text: string): string {
  return text.toLowerCase().replaceAll("ё", "е");
}

const WORD = /[\p{L}\p{N}]+/gu;
const WORD_CHAR = /[\p{L}\p{N}]/u;

/**
 * Per UTF-16 code unit, whether it is part of a word (a letter or a digit): `IN_WORD` or `NOT_WORD`,
 * 0 when not yet asked. The Unicode test runs once per code unit met (`learnWordCode`), and its
 * answer is kept here, which the catalog's megabyte of text reads several times quicker than a
 * regular expression or a chain of ranges.
 */
export const WORD_CODES = new Uint8Array(0x10000);
export const IN_WORD = 2;
const NOT_WORD = 1;

/** Whether a code unit not asked before is part of a word: `IN_WORD` or `NOT_WORD`, now kept. */
export function learnWordCode(code: number): number {
  const kind = WORD_CHAR.test(String.fromCharCode(code)) ? IN_WORD : NOT_WORD;
  WORD_CODES[code] = kind;
  return kind;
}

/** Whether the code unit is part of a word. */
export function isWordCode(code: number): boolean {
  const known = WORD_CODES[code];
  return (known === 0 ? learnWordCode(code) : known) === IN_WORD;
}

/** Whether the character is part of a word: a letter or a digit. */
export function isWordChar(text: string, at: number): boolean {
  return isWordCode(text.charCodeAt(at));
}

/**
 * The words of a normalized text: runs of letters and digits, punctuation and blanks between.
 * Read character by character, which is several times quicker than a Unicode regular expression
 * over the catalog's megabyte of text.
 */
export function wordsOf(text: string): string[] {
  const words: string[] = [];
  let start = -1;
  for (let i = 0; i <= text.length; i += 1) {
    const inWord = i < text.length && isWordChar(text, i);
    if (inWord && start === -1) start = i;
    else if (!inWord && start !== -1) {
      words.push(text.slice(start, i));
      start = -1;
    }
  }
  return words;
}

/**
 * Where the words of a text that start with one of the terms stand, for drawing them marked.
 * The terms are normalized word starts, as the search reports them.
 */
export function matchedSpans(
  text: string,
  terms: readonly string[],
): { start: number; end: number }[] {
  const normalized = normalize(text);
  // A letter whose lower case is longer would move the positions: mark nothing then.
  if (terms.length === 0 || normalized.length !== text.length) return [];
  return [...normalized.matchAll(WORD)]
    .filter((match) => terms.some((term) => match[0].startsWith(term)))
    .map((match) => ({ start: match.index, end: match.index + match[0].length }));
}

/**
 * The start that a catalog word must have to match a typed word: the typed word's stem, so that
 * «лампа», «лампы» and «ламп» all find «лампы». The Russian stemmer only removes endings, so a
 * stem is the start of every form it came from.
 */
export function wordStart(word: string): string {
  return /[а-я]/.test(word) ? stemmer(word) : word;
}

/** Letters from which a typed word is long enough to be forgiven one wrong letter. */
export const TYPO_MIN_LETTERS = 5;

/** Whether `text` from `textAt` goes on as `prefix` does from `prefixAt` to its end. */
function goesOnAs(text: string, textAt: number, prefix: string, prefixAt: number): boolean {
  if (text.length - textAt < prefix.length - prefixAt) return false;
  for (let k = 0; k < prefix.length - prefixAt; k += 1) {
    if (text.charCodeAt(textAt + k) !== prefix.charCodeAt(prefixAt + k)) return false;
  }
  return true;
}

/**
 * Whether some start of `word` differs from `start` by at most one letter added, dropped,
 * changed, or two neighbours swapped («ртутьн» and «ртутные»).
 */
export function startsWithOneTypo(word: string, start: string): boolean {
  let i = 0;
  while (i < start.length && i < word.length && start.charCodeAt(i) === word.charCodeAt(i)) i += 1;
  if (i === start.length) return true;
  return (
    goesOnAs(word, i + 1, start, i + 1) ||
    goesOnAs(word, i, start, i + 1) ||
    goesOnAs(word, i + 1, start, i) ||
    (start[i] === word[i + 1] && start[i + 1] === word[i] && goesOnAs(word, i + 2, start, i + 2))
  );
}

// The same keys in the Latin and the Russian layout of a standard keyboard.
const LATIN_KEYS = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";
const RUSSIAN_KEYS = "йцукенгшщзхъфывапролджэячсмитьбюё";
const TO_RUSSIAN = new Map([...LATIN_KEYS].map((key, i) => [key, RUSSIAN_KEYS[i]]));
const TO_LATIN = new Map([...RUSSIAN_KEYS].map((key, i) => [key, LATIN_KEYS[i]]));

/**
 * The text as it would have come out in the other keyboard layout: Latin letters (with the keys
 * that carry Russian letters) become Russian when the text holds any Latin letter, Russian
 * letters become Latin otherwise. Null when the other layout changes nothing.
 */
export function inOtherLayout(text: string): string | null {
  const lower = text.toLowerCase();
  const map = /[a-z]/.test(lower) ? TO_RUSSIAN : TO_LATIN;
  const switched = [...lower].map((char) => map.get(char) ?? char).join("");
  return switched === lower ? null : switched;
}

const ROMAN_CLASSES = new Map([
  ["i", 1],
  ["ii", 2],
  ["iii", 3],
  ["iv", 4],
  ["v", 5],
]);

function classNumber(word: string): number | null {
  if (/^[1-5]$/.test(word)) return Number(word);
  return ROMAN_CLASSES.get(word) ?? null;
}

const isClassWord = (word: string) => word === "кл" || word.startsWith("класс");
const isHazardWord = (word: string) => word.startsWith("опасн");

/**
 * A hazard class named in the query («1 класс», «I класс», «класс IV», «3 класса опасности»):
 * the class, and the query's other words. Null when the query names no class.
 */
export function hazardClassInQuery(
  words: readonly string[],
): { hazardClass: number; rest: string[] } | null {
  for (let i = 0; i < words.length; i += 1) {
    if (!isClassWord(words[i])) continue;
    // «класс опасности I»: the numeral may stand after the word of hazard.
    const after = isHazardWord(words[i + 1] ?? "") ? i + 2 : i + 1;
    for (const at of [i - 1, after]) {
      const hazardClass = at >= 0 && at < words.length ? classNumber(words[at]) : null;
      if (hazardClass === null) continue;
      const taken = new Set([i, at]);
      const last = Math.max(i, at);
      if (isHazardWord(words[last + 1] ?? "")) taken.add(last + 1);
      if (after === i + 2) taken.add(i + 1);
      return { hazardClass, rest: words.filter((_, k) => !taken.has(k)) };
    }
  }
  return null;
}

/** The digits of a query that is a code or the start of one («4 71», «471», «FKKO-471»); else null. */
export function codeDigits(query: string): string | null {
  const match = /^(?:fkko-?)?([\d\s]+)$/.exec(query);
  if (!match) return null;
  const digits = match[1].replace(/\s/g, "");
  return digits === "" ? null : digits;
}
