import { describe, expect, it } from "vitest";
import { catalogRecords } from "../test/catalogFiles";
import { buildCatalog, prepareSearch } from "./catalogModel";
import { findInCatalog, findRegistrable, searchCatalog, searchRegistrable } from "./catalogSearch";
import type { FkkoEntry } from "./fkkoEntry";

const BROWSER = [
  "name",
  "fkko_code",
  "code",
  "production",
  "process",
  "aggregate_state",
  "recycling_technology",
];
const REGISTRATION = ["name", "fkko_code", "code"];

/**
 * The literal rule written out plainly, without a limit: the text found at the start of one of
 * the first fields for one character on lists of more than 100, anywhere in a field otherwise.
 * The word search must find at least these entries.
 */
function literalRule<T extends object>(
  lowered: readonly Lowered[],
  list: readonly T[],
  raw: string,
  prefixCount: number,
): Set<T> {
  const query = raw.trim().toLowerCase();
  const prefix = [...query].length === 1 && list.length > 100;
  const found = new Set<T>();
  lowered.forEach(({ values, joined }, i) => {
    const hit = prefix
      ? values.slice(0, prefixCount).some((text) => text.startsWith(query))
      : joined.includes(query);
    if (hit) found.add(list[i]);
  });
  return found;
}

interface Lowered {
  values: string[];
  /** The values joined by a character that no query holds. */
  joined: string;
}

function loweredFields(list: readonly object[], fields: readonly string[]): Lowered[] {
  return list.map((entry) => {
    const values = fields.map((field) => {
      const value = (entry as Record<string, unknown>)[field];
      return typeof value === "string" ? value.toLowerCase() : "\u0001";
    });
    return { values, joined: values.join("\u0001") };
  });
}

function entry(id: number, fields: Partial<FkkoEntry>): FkkoEntry {
  return {
    id,
    code: `FKKO-${String(id).padStart(11, "0")}`,
    name: `Запись ${id}`,
    fkko_code: "0 00 000 00 00 0",
    hazard_class: 4,
    ...fields,
  };
}

/** A list of the given length whose first rows are the given ones, the rest plain fillers. */
function listOf(size: number, first: FkkoEntry[]): FkkoEntry[] {
  const fillers = Array.from({ length: size - first.length }, (_, i) =>
    entry(1000 + i, { name: "наполнитель", code: "X", fkko_code: "0" }),
  );
  return [...first, ...fillers];
}

const ids = (list: readonly { id: number }[]) => list.map((e) => e.id);
const own = (list: readonly FkkoEntry[]) => ids(list).filter((id) => id < 1000);

describe("searchCatalog on small lists", () => {
  const special = [
    entry(1, { name: "Лампы ртутные, люминесцентные", fkko_code: "4 71 101 01 52 1" }),
    entry(2, { name: "Бой стеклянный ртутных ламп", fkko_code: "4 71 311 11 49 1" }),
    entry(3, {
      name: "Отходы прочие",
      fkko_code: "4 71 900 00 00 0",
      hazard_class: null,
      production: "Производство ламп",
      process: "Содержащие ртуть изделия",
    }),
    entry(4, { name: "Тара, загрязнённая ртутью", fkko_code: "3 10 104 71 20 3" }),
    entry(5, { name: "Масла отработанные", aggregate_state: "Жидкое в твёрдой таре" }),
    entry(6, { name: "Сукна шерстяные", recycling_technology: "Сжигание в котлах" }),
    entry(7, { name: "Ртуть", hazard_class: 1, fkko_code: "4 71 811 11 10 1" }),
  ];

  it.each([
    ["words in any order, any form, any case", "ЛАМПА ртутная", [1, 2]],
    ["a word's start", "люмин", [1]],
    ["punctuation does not count", "лампы,   (ртутные)!", [1, 2]],
    ["ё and е are one letter, either way round", "загрязненная", [4]],
    ["ё typed where the catalog has е", "твёрдой", [5]],
    ["every word must match", "лампы масла", []],
    [
      "words spread over name and other fields come after names holding them",
      "ламп ртут",
      [1, 2, 3],
    ],
    ["a code start with blanks ranks before codes holding it further on", "4 71", [1, 2, 3, 7, 4]],
    ["a code start without blanks", "4719", [3]],
    ["a code start as the code field writes it", "FKKO-00000000005", [5]],
    ["the literal text inside a word is still found", "тходы", [3]],
    ["a word in the recycling technology", "котлы", [6]],
    ["a hazard class named in the query", "1 класс", [7]],
    ["a hazard class as a Roman numeral, with words", "ртуть I класса", [7]],
    ["a class named with «класс опасности» first", "класс опасности 4 масла", [5]],
  ])("%s: %j", (_label, query, expected) => {
    expect(own(searchCatalog(listOf(120, special), query))).toEqual(expected);
  });

  it("retries a query typed in the Latin layout in the Russian one, and says so", () => {
    const outcome = findInCatalog(listOf(120, special), "kfvgs");
    expect(own(outcome.rows)).toEqual([1, 2, 3]);
    expect(outcome.switchedQuery).toBe("лампы");
    // What the typed text finds as it stands is never replaced by the other layout.
    const list = listOf(120, [...special, entry(8, { name: "Фильтры kfvgs" })]);
    expect(findInCatalog(list, "kfvgs")).toMatchObject({ switchedQuery: null, total: 1 });
  });

  it("forgives one wrong letter in a word of five letters or more, only when nothing is found", () => {
    const list = listOf(120, special);
    const forgiven = findInCatalog(list, "ртутьные лампы");
    expect(own(forgiven.rows)).toEqual([1, 2, 3]);
    expect(forgiven.typoForgiven).toBe(true);
    expect(forgiven.terms).toContain("ртутные");
    expect(own(searchCatalog(list, "масал"))).toEqual([5]);
    expect(own(searchCatalog(list, "лмпы"))).toEqual([]);
    // An exact find leaves the near words out.
    const exact = findInCatalog(
      listOf(120, [...special, entry(9, { name: "Ртутьные" })]),
      "ртутьные",
    );
    expect(own(exact.rows)).toEqual([9]);
    expect(exact.typoForgiven).toBe(false);
  });

  it("filters by the chosen class, which a class in the query must agree with", () => {
    const list = listOf(120, special);
    expect(own(findInCatalog(list, "ртут", { hazardClass: 1 }).rows)).toEqual([7]);
    expect(findInCatalog(list, "", { hazardClass: 1 }).rows.map((e) => e.id)).toEqual([7]);
    expect(findInCatalog(list, "ртуть 2 класс", { hazardClass: 1 }).total).toBe(0);
  });

  it.each([
    ["blanks only: the whole list, without a limit", 900, "   ", 900, 900],
    ["one letter on a long list: at most 80", 900, "н", 80, 899],
    ["a word: at most 500", 900, "наполнитель", 500, 899],
    ["one letter on a list of 100: anywhere in the fields", 100, "к", 1, 1],
    ["one letter on a longer list: only at a word's start", 101, "к", 0, 0],
  ])("%s", (_label, size, query, shown, total) => {
    const list = listOf(size, [entry(1, { name: "Шлак", production: "Сварка" })]);
    const outcome = findInCatalog(list, query);
    expect(outcome.rows).toHaveLength(shown);
    expect(outcome.total).toBe(total);
  });

  it("never matches a field the record lacks", () => {
    expect(searchCatalog(listOf(120, [entry(1, { name: "Бумага" })]), "производство")).toEqual([]);
  });

  it("marks the word starts that matched", () => {
    expect(findInCatalog(listOf(120, special), "Лампа ртутные").terms).toEqual(["ламп", "ртутн"]);
  });
});

describe("searchRegistrable on small lists", () => {
  it.each([
    ["a word only in production", "шинное", []],
    ["a word in the name", "тары", [2]],
    ["a code start", "9 21", [1]],
  ])("finds %s", (_label, query, expected) => {
    const list = listOf(120, [
      entry(1, { name: "Шлак", production: "Шинное производство", fkko_code: "9 21 110 01 50 4" }),
      entry(2, { name: "Тара" }),
    ]);
    expect(own(searchRegistrable(list, query))).toEqual(expected);
  });

  it("searches server waste types, which carry their own fields", () => {
    const types = [
      { id: 7, code: "WT-OIL", name: "Масла моторные отработанные", fkko_code: "4 06 110 01 31 3" },
      { id: 8, code: "WT-CHEM", name: "Реактивы", fkko_code: "" },
    ];
    expect(findRegistrable(types, "масло отработанное").rows).toEqual([types[0]]);
    expect(findRegistrable(types, "wt-").rows).toEqual(types);
  });
});

/** Pieces of the catalog's own text: inside words, across words, codes, in any case. */
function sampleQueries(
  list: readonly object[],
  fields: readonly string[],
  count: number,
  firstSeed = 20240601,
) {
  let seed = firstSeed;
  const next = (below: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % below;
  };
  const queries: string[] = [];
  while (queries.length < count) {
    const record = list[next(list.length)] as Record<string, unknown>;
    const text = record[fields[next(fields.length)]];
    if (typeof text !== "string" || text === "") continue;
    const start = next(text.length);
    const piece = text.slice(start, start + 1 + next(14));
    queries.push(next(4) === 0 ? piece.toUpperCase() : piece);
  }
  return queries;
}

/**
 * The same catalog held twice: one registrable list searched through indexes drawn from the full
 * list's, as the catalog model prepares them, the other through indexes of its own.
 */
function registrableTwice(records: unknown[]) {
  const shared = buildCatalog(records);
  prepareSearch(shared);
  return { shared: shared.registrable, alone: buildCatalog(records).registrable };
}

/** Everything a registration search tells, with the entries as their numbers. */
function registrationOutcome(list: readonly FkkoEntry[], query: string) {
  const outcome = findRegistrable(list, query, { unlimited: true });
  return { ...outcome, rows: outcome.rows.map((entry) => entry.id) };
}

describe("the registrable list's indexes drawn from the full list's", () => {
  const records = [
    { code: "FKKO-1", name: "Лампы сварчные", fkko_code: "4 71 000 00 00 0", hazard_class: null },
    {
      code: "FKKO-2",
      name: "Шлак сварочный",
      fkko_code: "4 71 101 01 20 4",
      hazard_class: 4,
      production: "Шинное производство",
    },
    { code: "FKKO-3", name: "Тара деревянная", fkko_code: "4 71 102 01 20 4", hazard_class: 4 },
  ];

  it.each([
    ["a word that only a record outside the list holds", "лампы"],
    ["a word of a field that the registration form does not search", "шинное"],
    ["a wrong letter in a word that only a record outside the list holds", "лампв"],
    ["a wrong letter in a word of the list", "деревяная"],
    ["a wrong letter in a word of the list, as a record outside the list writes it", "сварчный"],
    ["a word of the list", "тара"],
    ["the other keyboard layout", "nfhf"],
    ["a code start", "4 71 10"],
    ["one letter", "т"],
    ["a class", "4 класс"],
  ])("tell what the list's own indexes tell: %s, %j", (_label, query) => {
    const { shared, alone } = registrableTwice(records);
    expect(registrationOutcome(shared, query)).toEqual(registrationOutcome(alone, query));
  });

  it("tell the same as the list's own indexes on the shipped catalog", () => {
    const { shared, alone } = registrableTwice(catalogRecords("fkko_ordavin"));
    const full = buildCatalog(catalogRecords("fkko_ordavin")).full;
    const queries = [
      ...sampleQueries(full, ["name", "production", "fkko_code"], 150, 20260115),
      "лампв ртутные",
      "kfvgs",
      "3 класс",
    ];
    for (const query of queries) {
      expect(registrationOutcome(shared, query), `query ${JSON.stringify(query)}`).toEqual(
        registrationOutcome(alone, query),
      );
    }
  }, 60_000);
});

describe("search on the shipped catalog", () => {
  const { full, registrable } = buildCatalog(catalogRecords("fkko_ordavin"));
  const codes = (list: readonly FkkoEntry[]) => list.map((e) => e.fkko_code);

  it.each([
    ["лампы ртутные", "4 71 101 01 52 1"],
    ["ртутные лампы", "4 71 101 01 52 1"],
    ["масла отработанные", "3 01 116 14 30 4"],
    ["4 71", "4 71 000 00 00 0"],
    ["47110101", "4 71 101 01 52 1"],
    ["покрышки отработанные", "9 21 130 00 00 0"],
    ["аккумуляторы свинцовые отработанные", "9 20 110 01 53 2"],
    ["11101011495", "1 11 010 11 49 5"],
  ])("%j comes first with %s", (query, first) => {
    expect(codes(searchCatalog(full, query))[0]).toBe(first);
  });

  it.each(["лампа", "ламп", "ртутьные лампы", "kfvgs"])("%j finds the mercury lamps", (query) => {
    expect(codes(searchCatalog(full, query))).toContain("4 71 101 01 52 1");
  });

  it("ranks the whole code block before the codes that hold the digits further on", () => {
    const found = codes(searchCatalog(full, "4 71"));
    const block = found.filter((code) => code.startsWith("4 71"));
    expect(found.slice(0, block.length)).toEqual(block);
    expect(found).toContain("3 10 104 71 20 3");
  });

  it("tells how many matched when only the first 500 are shown", () => {
    const outcome = findInCatalog(full, "отработанные");
    expect(outcome.rows).toHaveLength(500);
    expect(outcome.total).toBeGreaterThan(1000);
    expect(outcome.total).toBe(
      findInCatalog(full, "отработанные", { unlimited: true }).rows.length,
    );
  });

  it.each(["1 класс", "I класс", "класс I"])("%j lists the whole of class I", (query) => {
    const classOne = full.filter((e) => e.hazard_class === 1);
    expect(searchCatalog(full, query).slice(0, classOne.length)).toEqual(classOne);
  });

  it.each([
    ["browser", full, BROWSER, 5, 300, findInCatalog],
    ["registration", registrable, REGISTRATION, 3, 200, findRegistrable],
  ] as const)(
    "the %s search finds every entry that the literal rule finds",
    (_label, list, fields, prefixCount, count, find) => {
      const lowered = loweredFields(list, fields);
      for (const query of sampleQueries(list, fields, count)) {
        const found = new Set<object>(find(list as object[], query, { unlimited: true }).rows);
        const missed = [...literalRule(lowered, list as object[], query, prefixCount)].filter(
          (e) => !found.has(e),
        );
        expect(missed, `query ${JSON.stringify(query)}`).toEqual([]);
      }
    },
    60_000,
  );
});
