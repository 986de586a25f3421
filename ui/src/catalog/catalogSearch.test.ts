import { describe, expect, it } from "vitest";
import { catalogRecords } from "../test/catalogFiles";
import { buildCatalog } from "./catalogModel";
import { searchCatalog, searchRegistrable } from "./catalogSearch";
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

/** The search rule written out plainly, to hold the prepared search against. */
function plainSearch<T extends object>(
  list: readonly T[],
  raw: string,
  fields: string[],
  prefixCount: number,
) {
  const trimmed = raw.trim();
  if (trimmed === "") return [...list];
  const query = trimmed.toLowerCase();
  const prefix = [...trimmed].length === 1 && list.length > 100;
  const searched = prefix ? fields.slice(0, prefixCount) : fields;
  const limit = prefix ? 80 : 500;
  return list
    .filter((entry) =>
      searched.some((field) => {
        const value = (entry as Record<string, unknown>)[field];
        if (typeof value !== "string") return false;
        const text = value.toLowerCase();
        return prefix ? text.startsWith(query) : text.includes(query);
      }),
    )
    .slice(0, limit);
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

const ids = (list: readonly FkkoEntry[]) => list.map((e) => e.id);

describe("searchCatalog on small lists", () => {
  const special = [
    entry(1, { name: "Шлак сварочный", aggregate_state: "Твёрдое" }),
    entry(2, { name: "Тара из-под краски", production: "Шинное производство" }),
    entry(3, { name: "Отходы", fkko_code: "1 11 010 11 49 5", code: "FKKO-11101011495" }),
    entry(4, { name: "Опилки", recycling_technology: "Сжигание в котлах" }),
    entry(5, { name: "ab", fkko_code: "cd" }),
  ];

  it.each([
    ["blanks only: the whole list", 120, "   ", null],
    ["one letter on a long list: prefix of five fields", 120, "Ш", [1, 2]],
    ["one letter on a long list ignores the other two fields", 120, "т", [2]],
    ["one letter on a list of 100: anywhere in seven fields", 100, "т", [1, 2, 3, 4]],
    ["bare digits through code", 120, "11101011495", [3]],
    ["printed digits through fkko_code", 120, "1 11 010", [3]],
    ["recycling text, any case", 120, "СЖИГАНИЕ", [4]],
    ["text spanning two fields matches nothing", 120, "abcd", []],
    ["the blanks around a query are dropped", 120, "  шлак  ", [1]],
  ])("%s", (_label, size, query, expected) => {
    const list = listOf(size, special);
    const result = searchCatalog(list, query);
    if (expected === null) expect(result).toHaveLength(size);
    else expect(ids(result).filter((id) => id < 1000)).toEqual(expected);
    expect(ids(result)).toEqual(ids(plainSearch(list, query, BROWSER, 5)));
  });

  it("never matches a field the record lacks", () => {
    const list = listOf(120, [entry(1, { name: "Бумага" })]);
    expect(searchCatalog(list, "производство")).toEqual([]);
  });

  it.each([
    ["one letter", "н", 80],
    ["a word", "наполнитель", 500],
  ])("returns the first matches in order, at most the limit for %s", (_label, query, limit) => {
    const list = listOf(900, []);
    const result = searchCatalog(list, query);
    expect(result).toHaveLength(limit);
    expect(result).toEqual(list.slice(0, limit));
  });
});

describe("searchRegistrable on small lists", () => {
  it.each([
    ["a word only in production", "шинное", []],
    ["a word in the name", "тара", [2]],
    ["one letter on a long list: prefix of name and codes", "т", [2]],
  ])("finds %s", (_label, query, expected) => {
    const list = listOf(120, [
      entry(1, { name: "Шлак", production: "Шинное производство" }),
      entry(2, { name: "Тара" }),
    ]);
    expect(ids(searchRegistrable(list, query)).filter((id) => id < 1000)).toEqual(expected);
    expect(ids(searchRegistrable(list, query))).toEqual(
      ids(plainSearch(list, query, REGISTRATION, 3)),
    );
  });
});

describe("search on the shipped catalog", () => {
  const { full, registrable } = buildCatalog(catalogRecords("fkko_ordavin"));
  const queries = [
    "о",
    "О",
    "1",
    "9",
    "ж",
    "a",
    "11101011495",
    "1 11 010",
    "4 05",
    "отходы",
    "ртут",
    "Переработка",
    "шлам нефт",
    "zzz",
    "  бумага  ",
  ];

  it.each(queries)("the browser search for %j is the plain rule's result", (query) => {
    expect(ids(searchCatalog(full, query))).toEqual(ids(plainSearch(full, query, BROWSER, 5)));
  });

  it.each(queries)("the registration search for %j is the plain rule's result", (query) => {
    const result = searchRegistrable(registrable, query) as FkkoEntry[];
    expect(ids(result)).toEqual(ids(plainSearch(registrable, query, REGISTRATION, 3)));
  });

  it("a one-letter query gives at most 80 entries, each starting with it in one of five fields", () => {
    const result = searchCatalog(full, "п");
    expect(result.length).toBeGreaterThan(0);
    expect(result.length).toBeLessThanOrEqual(80);
    for (const found of result) {
      const starts = [
        found.name,
        found.fkko_code,
        found.code,
        found.production,
        found.process,
      ].some((value) => value?.toLowerCase().startsWith("п"));
      expect(starts, `entry ${found.id}`).toBe(true);
    }
  });

  it("finds the printed code through fkko_code and the bare digits through code", () => {
    const [first] = registrable;
    const digits = first.code.replace("FKKO-", "");
    expect(searchRegistrable(registrable, digits)[0]).toBe(first);
    expect(searchRegistrable(registrable, first.fkko_code.slice(0, 8))).toContain(first);
  });
});
