// Builds the two FKKO catalog files from the regulator's position list and the table of
// aggregate states. Pure functions over texts, so the tests can feed small fixtures.
import { parse } from "csv-parse/sync";
import { describeRecord } from "./guidance.mjs";

const CODE_DIGITS = 11;
// Printed form of a code: groups of 1, 2, 3, 2, 2 and 1 digits.
const PRINT_GROUPS = [1, 2, 3, 2, 2, 1];

/**
 * Reads a tab-separated text whose first line names the columns. A field may be quoted, with a
 * doubled quote standing for one quote inside it, as the regulator's list writes names that
 * contain quotes. Each record is its fields by column name and the line it ends on.
 */
export function parseTsv(text) {
  const rows = parse(text, {
    delimiter: "\t",
    columns: true,
    bom: true,
    skip_empty_lines: true,
    info: true,
  });
  return rows.map(({ record, info }) => ({ fields: record, line: info.lines }));
}

const ROMAN = "(?:viii|vii|vi|iv|v|iii|ii|i)";
// An oxidation state in brackets: "хлорида железа (iii)", "хрома (vi)".
const OXIDATION_STATE = new RegExp(`\\(${ROMAN}\\)`, "g");
// A hazard class or a stage, alone or as a range: "к v классу", "i - iii классам", "iii стадии".
const CLASS_OR_STAGE = new RegExp(
  `(?<![\\p{L}\\p{N}])${ROMAN}(?=(?:\\s*-\\s*${ROMAN})?\\s+(?:класс|стади))`,
  "gu",
);

/**
 * Writes Roman numerals in capitals where the source list lower-cased them: oxidation states in
 * brackets, and hazard classes and stages (with ranges). No other character changes, so Latin
 * words such as "n-метиланилин" or "ph" stay as they are.
 */
export function restoreRomanNumerals(text) {
  const upper = (numeral) => numeral.toUpperCase();
  return text.replace(OXIDATION_STATE, upper).replace(CLASS_OR_STAGE, upper);
}

/** Rebuilds the printed form of an eleven-digit code. */
export function printedCode(digits) {
  const groups = [];
  let at = 0;
  for (const size of PRINT_GROUPS) {
    groups.push(digits.slice(at, at + size));
    at += size;
  }
  return groups.join(" ");
}

/**
 * Takes a position's eleven code digits from its link: the printed code is damaged in some rows
 * (a non-breaking space swallowed digits), while the link always carries them all.
 */
export function codeDigits({ code, link }, lineNumber) {
  const fromLink = (link ?? "").replace(/\D/g, "");
  if (fromLink.length !== CODE_DIGITS) {
    throw new Error(`line ${lineNumber}: link "${link}" does not hold ${CODE_DIGITS} digits`);
  }
  const fromPrinted = (code ?? "").replace(/\D/g, "");
  if (fromPrinted.length === CODE_DIGITS && fromPrinted !== fromLink) {
    throw new Error(`line ${lineNumber}: code "${code}" disagrees with link "${link}"`);
  }
  return fromLink;
}

/**
 * Reads the catalog positions: code digits and name (its Roman numerals in capitals), sorted by
 * code, each code once.
 */
export function readPositions(tsvText) {
  const positions = parseTsv(tsvText).map(({ fields, line }) => {
    const name = (fields.name ?? "").trim();
    if (name === "") throw new Error(`line ${line}: the position has no name`);
    return {
      digits: codeDigits(fields, line),
      name: restoreRomanNumerals(name),
    };
  });
  positions.sort((a, b) => (a.digits < b.digits ? -1 : a.digits > b.digits ? 1 : 0));
  for (let i = 1; i < positions.length; i += 1) {
    if (positions[i].digits === positions[i - 1].digits) {
      throw new Error(`code ${positions[i].digits} occurs twice`);
    }
  }
  return positions;
}

/** Reads the aggregate-state table into a map from digit pair to text. */
export function readAggregateStates(tsvText) {
  return new Map(
    parseTsv(tsvText).map(({ fields }) => [fields.digits, fields.aggregate_state.trim()]),
  );
}

/**
 * The aggregate state of digits 9-10. A pair the table lacks falls back to its tens row
 * ("92" to "90") and, when that is missing too, to an explicit "other form" text that names the
 * pair, so the reader sees that the catalog uses a pair the published table does not describe.
 */
export function aggregateStateText(pair, states) {
  return (
    states.get(pair) ??
    states.get(`${pair[0]}0`) ??
    `Прочие формы (код агрегатного состояния ${pair} не описан в таблице кодов)`
  );
}

const isHeading = (digits) => digits.endsWith("0");

/**
 * The significant prefix of a group heading: its first eight digits without trailing zeros.
 * A record lies inside a heading when its digits start with that prefix.
 */
const headingPrefix = (digits) => digits.slice(0, 8).replace(/0+$/, "");

/** Finds enclosing headings by prefix: the nearest one, and the nearest at type level. */
export class HeadingIndex {
  constructor(positions) {
    this.byPrefix = new Map(
      positions.filter((p) => isHeading(p.digits)).map((p) => [headingPrefix(p.digits), p]),
    );
  }

  /** Enclosing headings of a record, nearest first, never the record itself. */
  ancestors(digits) {
    const own = isHeading(digits) ? headingPrefix(digits) : digits.slice(0, 8);
    const longest = isHeading(digits) ? own.length - 1 : own.length;
    const found = [];
    for (let length = longest; length > 0; length -= 1) {
      const heading = this.byPrefix.get(own.slice(0, length));
      if (heading) found.push({ heading, depth: length });
    }
    return found;
  }
}

/**
 * Production and process from the catalog's hierarchy: production is the name of the
 * type-level heading (the first three digits, or the nearest heading above that level when the
 * catalog has none), process the name of the nearest enclosing heading. A block heading has no
 * parent and is described by itself.
 */
export function hierarchyTexts(position, index) {
  const ancestors = index.ancestors(position.digits);
  if (ancestors.length === 0) {
    return {
      production: position.name,
      process: `Все виды деятельности блока ${position.digits[0]} каталога`,
    };
  }
  const typeLevel = ancestors.find((a) => a.depth <= 3) ?? ancestors[ancestors.length - 1];
  return {
    production: typeLevel.heading.name,
    process: ancestors[0].heading.name,
  };
}

/** Builds the full records (eleven fields, in file order) and the operator records (four). */
export function buildCatalog(tsvText, statesText) {
  const positions = readPositions(tsvText);
  const states = readAggregateStates(statesText);
  const index = new HeadingIndex(positions);
  const full = positions.map((position) => {
    const hazardClass = isHeading(position.digits) ? null : Number(position.digits[10]);
    const hierarchy = hierarchyTexts(position, index);
    const description = describeRecord({
      digits: position.digits,
      name: position.name,
      hazardClass,
      production: hierarchy.production,
      process: hierarchy.process,
    });
    return {
      code: `FKKO-${position.digits}`,
      name: position.name,
      fkko_code: printedCode(position.digits),
      hazard_class: hazardClass,
      production: hierarchy.production,
      process: hierarchy.process,
      aggregate_state: aggregateStateText(position.digits.slice(8, 10), states),
      criterion: description.criterion,
      document_basis: description.documentBasis,
      recycling_technology: description.recyclingTechnology,
      economic_note: description.economicNote,
    };
  });
  const operator = full
    .filter((record) => record.hazard_class !== null)
    .map(({ code, name, fkko_code, hazard_class }) => ({
      code,
      name,
      fkko_code,
      hazard_class,
    }));
  return { full, operator };
}
