/**
 * The words of a catalog list, built once per list so that a keystroke looks words up instead
 * of reading the catalog's text. Words are recorded per distinct field value of the literal index,
 * whose lower-cased text they are read from. The vocabulary is sorted, so the words that start
 * with a typed start lie side by side, and the values that hold any of them are one run of the
 * postings.
 */
import type { LiteralIndex } from "./literalMatch";
import { lowerBound, pieceAt } from "./sortedSearch";
import { isWordChar, startsWithOneTypo } from "./searchWords";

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
}

/** Reads the words of the values that the given fields use, from the literal index's text. */
export function buildWordIndex(literal: LiteralIndex, wordFields: readonly number[]): WordIndex {
  const { text, valueStarts, fieldValues, fieldCount } = literal;
  const valueCount = valueStarts.length - 1;
  const wanted = new Uint8Array(valueCount);
  for (let at = 0; at < fieldValues.length; at += fieldCount) {
    for (const f of wordFields) wanted[fieldValues[at + f]] = 1;
  }

  /** The words of each value, as numbers in order of first sight. */
  const valueWords: number[][] = [];
  const wordIds = new Map<string, number>();
  const seenIn: number[] = [];
  const addWord = (word: string, value: number, words: number[]) => {
    const normalized = word.includes("ё") ? word.replaceAll("ё", "е") : word;
    let id = wordIds.get(normalized);
    if (id === undefined) {
      id = wordIds.size;
      wordIds.set(normalized, id);
      seenIn.push(-1);
    }
    if (seenIn[id] !== value) {
      seenIn[id] = value;
      words.push(id);
    }
  };
  for (let value = 0; value < valueCount; value += 1) {
    const words: number[] = [];
    valueWords.push(words);
    if (wanted[value] === 0) continue;
    const end = valueStarts[value + 1] - 1;
    let start = -1;
    for (let i = valueStarts[value]; i <= end; i += 1) {
      const inWord = i < end && isWordChar(text, i);
      if (inWord && start === -1) start = i;
      else if (!inWord && start !== -1) {
        addWord(text.slice(start, i), value, words);
        start = -1;
      }
    }
  }

  const words = [...wordIds.keys()];
  const order = words.map((_, id) => id).sort((a, b) => (words[a] < words[b] ? -1 : 1));
  const vocabulary = order.map((id) => words[id]);
  const sortedId = new Int32Array(vocabulary.length);
  order.forEach((id, sorted) => {
    sortedId[id] = sorted;
  });
  const postingStarts = new Int32Array(vocabulary.length + 1);
  for (const ids of valueWords) {
    for (const id of ids) postingStarts[sortedId[id] + 1] += 1;
  }
  for (let w = 0; w < vocabulary.length; w += 1) postingStarts[w + 1] += postingStarts[w];
  const filled = postingStarts.slice(0, vocabulary.length);
  const postings = new Int32Array(postingStarts[vocabulary.length]);
  valueWords.forEach((ids, value) => {
    for (const id of ids) {
      const sorted = sortedId[id];
      postings[filled[sorted]] = value;
      filled[sorted] += 1;
    }
  });
  const joinedStarts = new Int32Array(vocabulary.length);
  for (let w = 1; w < vocabulary.length; w += 1) {
    joinedStarts[w] = joinedStarts[w - 1] + vocabulary[w - 1].length + 1;
  }
  const joined = vocabulary.length === 0 ? "" : `${vocabulary.join("\n")}\n`;
  return { vocabulary, postingStarts, postings, valueCount, joined, joinedStarts };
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

/** Sets `bit` on every value that holds a word starting with `start`; the words matched. */
export function markWordStart(
  index: WordIndex,
  start: string,
  bit: number,
  marks: Uint32Array,
): number {
  const from = lowerBound(index.vocabulary, start);
  const to = lowerBound(index.vocabulary, `${start}\uffff`);
  const { postings, postingStarts } = index;
  for (let p = postingStarts[from]; p < postingStarts[to]; p += 1) marks[postings[p]] |= bit;
  return to - from;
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
  const { vocabulary, postings, postingStarts } = index;
  const found: string[] = [];
  for (let w = 0; w < vocabulary.length; w += 1) {
    if (!startsWithOneTypo(vocabulary[w], start)) continue;
    found.push(vocabulary[w]);
    for (let p = postingStarts[w]; p < postingStarts[w + 1]; p += 1) marks[postings[p]] |= bit;
  }
  return found;
}
