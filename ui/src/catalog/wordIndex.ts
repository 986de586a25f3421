/**
 * The words of a catalog list, built once per list so that a keystroke looks words up instead
 * of reading the catalog's text. Words are recorded per distinct field value of the literal index,
 * whose lower-cased text they are read from. The vocabulary is sorted, so the words that start
 * with a typed start lie side by side, and the values that hold any of them are one run of the
 * postings.
 */
import type { LiteralIndex } from "./literalMatch";
import { lowerBound, pieceAt } from "./sortedSearch";
import { IN_WORD, learnWordCode, startsWithOneTypo, WORD_CODES } from "./searchWords";

export interface WordIndex {
  /** Every distinct normalized word, in code-unit order. */
  vocabulary: readonly string[];
  /** Where the values holding word w start in `postings`; one more item marks the end. */
  postingStarts: Int32Array;
  /** Value numbers, grouped by word. */
  postings: Int32Array;
  valueCount: number;
  /** The vocabulary joined, each word followed by a line break, to find parts of words fast. */
  joined: string;
  /** Where each word starts in `joined`. */
  joinedStarts: Int32Array;
  /**
   * Per word, 1 when a value of the list holds it: an index shared with a larger list holds
   * words that the smaller one lacks. Null when the list's values hold every word.
   */
  heldByList: Uint8Array | null;
}

const YO = 0x451;
const YE = 0x435;
const HASH_SEED = 0x811c9dc5;
const HASH_FACTOR = 0x01000193;

/** The array with twice the room, its items kept; new room holds `fill`. */
function doubled(items: Int32Array, fill: number): Int32Array {
  const grown = new Int32Array(items.length * 2);
  if (fill !== 0) grown.fill(fill, items.length);
  grown.set(items);
  return grown;
}

/** Whether the text holds the same word at `a` and at `b`, both `length` long, ё read as е. */
function sameWord(text: string, a: number, b: number, length: number): boolean {
  for (let k = 0; k < length; k += 1) {
    const x = text.charCodeAt(a + k);
    const y = text.charCodeAt(b + k);
    if (x !== y && (x === YO ? YE : x) !== (y === YO ? YE : y)) return false;
  }
  return true;
}

/** The slots of an open-addressing table of the word numbers (each plus one), by the words' hashes. */
function rehash(hashes: Int32Array, count: number, size: number): Int32Array {
  const slots = new Int32Array(size);
  const mask = size - 1;
  for (let word = 0; word < count; word += 1) {
    let slot = hashes[word] & mask;
    while (slots[slot] !== 0) slot = (slot + 1) & mask;
    slots[slot] = word + 1;
  }
  return slots;
}

/**
 * Reads every word of the wanted values, hashing its code units as they are read, and numbers
 * the distinct words in order of first sight: a word met before is recognised by its hash and
 * its code units in the text (ё read as е), so no string is made for it. This runs once, before
 * the engine has compiled it fully, so it is written as one loop over typed arrays. Returns where
 * each word was first seen and its length, and, value after value, the number of each word that
 * a value holds, once per value.
 */
function scanWords(literal: LiteralIndex, wanted: Uint8Array) {
  const { text, valueStarts } = literal;
  let slots = new Int32Array(1 << 14);
  let wordAt = new Int32Array(1 << 13);
  let wordLength = new Int32Array(1 << 13);
  let wordHash = new Int32Array(1 << 13);
  let seenIn = new Int32Array(1 << 13).fill(-1);
  let wordCount = 0;
  let heldWords = new Int32Array(1 << 16);
  let heldValues = new Int32Array(1 << 16);
  let heldCount = 0;
  for (let value = 0; value < wanted.length; value += 1) {
    if (wanted[value] === 0) continue;
    // The value's text ends before its separator.
    const end = valueStarts[value + 1] - 1;
    let i = valueStarts[value];
    for (;;) {
      // The table is read in place: a call per character costs more than the test itself in
      // code that runs once.
      let code = 0;
      let kind = 0;
      for (; i < end; i += 1) {
        code = text.charCodeAt(i);
        kind = WORD_CODES[code];
        if ((kind === 0 ? learnWordCode(code) : kind) === IN_WORD) break;
      }
      if (i >= end) break;
      const start = i;
      let hash = HASH_SEED;
      for (; i < end; i += 1) {
        code = text.charCodeAt(i);
        kind = WORD_CODES[code];
        if ((kind === 0 ? learnWordCode(code) : kind) !== IN_WORD) break;
        hash = Math.imul(hash ^ (code === YO ? YE : code), HASH_FACTOR);
      }
      const length = i - start;
      const mask = slots.length - 1;
      let word = -1;
      for (let slot = hash & mask; word === -1; slot = (slot + 1) & mask) {
        const held = slots[slot] - 1;
        if (held === -1) {
          word = wordCount;
          wordCount += 1;
          if (word === wordAt.length) {
            wordAt = doubled(wordAt, 0);
            wordLength = doubled(wordLength, 0);
            wordHash = doubled(wordHash, 0);
            seenIn = doubled(seenIn, -1);
          }
          wordAt[word] = start;
          wordLength[word] = length;
          wordHash[word] = hash;
          slots[slot] = word + 1;
          if (wordCount * 2 > slots.length) slots = rehash(wordHash, wordCount, slots.length * 2);
        } else if (
          wordHash[held] === hash &&
          wordLength[held] === length &&
          sameWord(text, wordAt[held], start, length)
        ) {
          word = held;
        }
      }
      if (seenIn[word] !== value) {
        seenIn[word] = value;
        if (heldCount === heldWords.length) {
          heldWords = doubled(heldWords, 0);
          heldValues = doubled(heldValues, 0);
        }
        heldWords[heldCount] = word;
        heldValues[heldCount] = value;
        heldCount += 1;
      }
    }
  }
  const words = new Array<string>(wordCount);
  for (let word = 0; word < wordCount; word += 1) {
    const found = text.slice(wordAt[word], wordAt[word] + wordLength[word]);
    words[word] = found.includes("ё") ? found.replaceAll("ё", "е") : found;
  }
  return { words, heldWords, heldValues, heldCount };
}

/** Reads the words of the values that the given fields use, from the literal index's text. */
export function buildWordIndex(literal: LiteralIndex, wordFields: readonly number[]): WordIndex {
  const { valueStarts, fieldValues, fieldCount } = literal;
  const valueCount = valueStarts.length - 1;
  const wanted = new Uint8Array(valueCount);
  for (const f of wordFields) {
    for (let at = f; at < fieldValues.length; at += fieldCount) wanted[fieldValues[at]] = 1;
  }
  const { words, heldWords, heldValues, heldCount } = scanWords(literal, wanted);

  // The engine's own sort of strings (by code units) is several times quicker than one with a
  // comparison function; each word's place in it is then looked up once.
  const vocabulary = [...words].sort();
  const placeOf = new Map<string, number>();
  for (let w = 0; w < vocabulary.length; w += 1) placeOf.set(vocabulary[w], w);
  const sortedId = new Int32Array(vocabulary.length);
  for (let id = 0; id < words.length; id += 1) sortedId[id] = placeOf.get(words[id]) as number;
  const postingStarts = new Int32Array(vocabulary.length + 1);
  for (let k = 0; k < heldCount; k += 1) postingStarts[sortedId[heldWords[k]] + 1] += 1;
  for (let w = 0; w < vocabulary.length; w += 1) postingStarts[w + 1] += postingStarts[w];
  const filled = postingStarts.slice(0, vocabulary.length);
  const postings = new Int32Array(postingStarts[vocabulary.length]);
  for (let k = 0; k < heldCount; k += 1) {
    const sorted = sortedId[heldWords[k]];
    postings[filled[sorted]] = heldValues[k];
    filled[sorted] += 1;
  }
  const joinedStarts = new Int32Array(vocabulary.length);
  for (let w = 1; w < vocabulary.length; w += 1) {
    joinedStarts[w] = joinedStarts[w - 1] + vocabulary[w - 1].length + 1;
  }
  const joined = vocabulary.length === 0 ? "" : `${vocabulary.join("\n")}\n`;
  return {
    vocabulary,
    postingStarts,
    postings,
    valueCount,
    joined,
    joinedStarts,
    heldByList: null,
  };
}

/**
 * The word index of a list whose word fields use only some of the indexed values (`used`, per
 * value): the same words and postings, with the words that those values hold marked, so that a
 * search reports only the words of its own list.
 */
export function wordIndexOfSubset(index: WordIndex, used: Uint8Array): WordIndex {
  const { postings, postingStarts } = index;
  const heldByList = new Uint8Array(index.vocabulary.length);
  for (let w = 0; w < heldByList.length; w += 1) {
    for (let p = postingStarts[w]; p < postingStarts[w + 1]; p += 1) {
      if (used[postings[p]] === 1) {
        heldByList[w] = 1;
        break;
      }
    }
  }
  return { ...index, heldByList };
}

/**
 * The values that hold a word containing `part` (a run of word characters, normalized), or null
 * when they are more than `limit`: then reading the text itself is as quick.
 */
export function valuesWithWordContaining(
  index: WordIndex,
  part: string,
  limit: number,
): Int32Array | null {
  const { joined, joinedStarts, postings, postingStarts } = index;
  const runs: number[] = [];
  let count = 0;
  let hit = joined.indexOf(part);
  while (hit !== -1) {
    const word = pieceAt(joinedStarts, joinedStarts.length, hit);
    runs.push(word);
    count += postingStarts[word + 1] - postingStarts[word];
    if (count > limit) return null;
    hit = word + 1 < joinedStarts.length ? joined.indexOf(part, joinedStarts[word + 1]) : -1;
  }
  const values = new Int32Array(count);
  let filled = 0;
  for (const word of runs) {
    values.set(postings.subarray(postingStarts[word], postingStarts[word + 1]), filled);
    filled += postingStarts[word + 1] - postingStarts[word];
  }
  return values;
}

/**
 * Sets `bit` on every value that holds a word starting with `start`; the number of the list's
 * words matched.
 */
export function markWordStart(
  index: WordIndex,
  start: string,
  bit: number,
  marks: Uint32Array,
): number {
  const from = lowerBound(index.vocabulary, start);
  const to = lowerBound(index.vocabulary, `${start}\uffff`);
  const { postings, postingStarts, heldByList } = index;
  for (let p = postingStarts[from]; p < postingStarts[to]; p += 1) marks[postings[p]] |= bit;
  if (heldByList === null) return to - from;
  let matched = 0;
  for (let w = from; w < to; w += 1) matched += heldByList[w];
  return matched;
}

/**
 * Sets `bit` on every value that holds a word starting with `start` but for one wrong letter;
 * returns the words so found.
 */
export function markWordStartWithTypo(
  index: WordIndex,
  start: string,
  bit: number,
  marks: Uint32Array,
): string[] {
  const { vocabulary, postings, postingStarts, heldByList } = index;
  const found: string[] = [];
  for (let w = 0; w < vocabulary.length; w += 1) {
    if (heldByList?.[w] === 0 || !startsWithOneTypo(vocabulary[w], start)) continue;
    found.push(vocabulary[w]);
    for (let p = postingStarts[w]; p < postingStarts[w + 1]; p += 1) marks[postings[p]] |= bit;
  }
  return found;
}
