import { describe, expect, it } from "vitest";
import type { Batch } from "../foundation/server/serverTypes";
import { filterBatches, followSelection } from "./batchSearch";

const BATCHES: Batch[] = [
  { id: 1, code: "P1", name: "Масло", status: "rejected", source_department: "Цех №2" },
  { id: 2, code: "P2", name: "Ёмкости", status: "accepted" },
  { id: 3, code: "Q-7", name: "Шлам", status: "archived" },
  { id: 4, code: "P4", name: "Песок" },
  { id: 5, code: "P5", name: "Ил", status: "REJECTED" },
];

function ids(search: string): number[] {
  return filterBatches(BATCHES, search).map((batch) => batch.id);
}

describe("filterBatches", () => {
  it.each([
    ["", [1, 2, 3, 4, 5]],
    ["   ", [1, 2, 3, 4, 5]],
    ["отклон", [1, 5]],
    ["rejected", []],
    ["отклонен", []],
    ["ЁМК", [2]],
    ["цех №2", [1]],
    [" p ", [1, 2, 4, 5]],
    ["archived", [3]],
    ["—", [4]],
    ["принят", [2]],
  ])("%j finds %j", (search, found) => {
    expect(ids(search)).toEqual(found);
  });

  it("returns the same list for an empty search, so nothing downstream recomputes", () => {
    expect(filterBatches(BATCHES, " ")).toBe(BATCHES);
  });
});

describe("followSelection", () => {
  it.each([
    [[], 2, null],
    [[{ id: 1 }, { id: 2 }], null, 1],
    [[{ id: 1 }, { id: 2 }], 2, 2],
    [[{ id: 3 }, { id: 4 }], 2, 3],
  ])("in %j with %j selected selects %j", (list, selected, next) => {
    expect(followSelection(list, selected)).toBe(next);
  });
});
