import { describe, expect, it } from "vitest";
import { applyHidingRule, sortCatalog } from "./catalogOrder";

type Row = { fkko_code?: string; name?: string; code?: string; tag: string };

describe("sortCatalog", () => {
  it.each<[string, Row[], string[]]>([
    [
      "code digits, ignoring spaces and other marks",
      [
        { fkko_code: "9 11 000 00 00 0", tag: "9" },
        { fkko_code: "1 11 010 11 49 5", tag: "1b" },
        { fkko_code: "1-11-010-11-49-4", tag: "1a" },
      ],
      ["1a", "1b", "9"],
    ],
    [
      "a code that is a prefix of another first, an absent code before all",
      [{ fkko_code: "1 11 0", tag: "long" }, { fkko_code: "1 11", tag: "short" }, { tag: "none" }],
      ["none", "short", "long"],
    ],
    [
      "equal digits by name, ignoring case",
      [
        { fkko_code: "4 00", name: "Шлам", tag: "ш" },
        { fkko_code: "4 00", name: "ОТХОДЫ бумаги", tag: "о" },
        { fkko_code: "4 00", name: "абразив", tag: "а" },
      ],
      ["а", "о", "ш"],
    ],
    [
      "names equal at base strength in their input order",
      [
        { fkko_code: "4", name: "Ёмкость", tag: "first" },
        { fkko_code: "4", name: "емкость", tag: "second" },
        { fkko_code: "4", name: "ЕМКОСТЬ", tag: "third" },
      ],
      ["first", "second", "third"],
    ],
    [
      "an absent name as an empty one",
      [
        { fkko_code: "4", name: "а", tag: "named" },
        { fkko_code: "4", tag: "unnamed" },
      ],
      ["unnamed", "named"],
    ],
  ])("orders by %s", (_label, rows, tags) => {
    const input = [...rows];
    expect(sortCatalog(rows).map((row) => row.tag)).toEqual(tags);
    expect(rows).toEqual(input);
  });
});

describe("applyHidingRule", () => {
  function list(size: number, codes: string[]): Row[] {
    return Array.from({ length: size }, (_, i) => ({ code: codes[i] ?? `WT-${i}`, tag: `${i}` }));
  }

  const hidden = (rows: Row[]) =>
    rows
      .map((row) => row.code)
      .filter((code) => ["WT-OIL", "WT-SLUDGE", "WT-CHEM"].includes(code ?? ""));

  it.each([
    ["101 entries", list(101, ["WT-OIL", "WT-SLUDGE", "WT-CHEM", "WT-OIL-2"]), 98, []],
    [
      "100 entries",
      list(100, ["WT-OIL", "WT-SLUDGE", "WT-CHEM"]),
      100,
      ["WT-OIL", "WT-SLUDGE", "WT-CHEM"],
    ],
    ["entries without a code", [...list(101, ["WT-CHEM"]), { tag: "no code" }], 101, []],
  ])("on %s keeps %i", (_label, rows, kept, hiddenKept) => {
    const result = applyHidingRule(rows);
    expect(result).toHaveLength(kept);
    expect(hidden(result)).toEqual(hiddenKept);
  });
});
