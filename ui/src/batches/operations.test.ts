import { describe, expect, it } from "vitest";
import {
  SELECTED_ORGANIZATION_KEY,
  balanceFromBatch,
  initialOrganization,
  operableBatches,
  readSelectedOrganization,
  writeSelectedOrganization,
} from "./operations";

describe("the remembered organization", () => {
  it.each([
    ["12", 12],
    ["12abc", 12],
    ["  +7", 7],
    ["0", undefined],
    ["-3", undefined],
    ["abc", undefined],
    ["", undefined],
  ])("stored as %j reads as %j", (text, id) => {
    window.localStorage.setItem(SELECTED_ORGANIZATION_KEY, text);
    expect(readSelectedOrganization()).toBe(id);
  });

  it("is stored as decimal text and removed for none", () => {
    expect(readSelectedOrganization()).toBeUndefined();
    writeSelectedOrganization(42);
    expect(window.localStorage.getItem(SELECTED_ORGANIZATION_KEY)).toBe("42");
    writeSelectedOrganization(undefined);
    expect(window.localStorage.getItem(SELECTED_ORGANIZATION_KEY)).toBeNull();
  });

  it.each([
    [[{ id: 1 }, { id: 7 }], 7, 7],
    [[{ id: 1 }, { id: 7 }], 9, 1],
    [[{ id: 1 }], undefined, 1],
    [[], 7, undefined],
  ])("among %j with %j remembered starts with %j", (list, remembered, chosen) => {
    expect(initialOrganization(list, remembered)).toBe(chosen);
  });
});

describe("balanceFromBatch", () => {
  it.each([
    [{ volume_tons: 5, processed_tons: 1, disposed_tons: 2, remaining_tons: 2 }, [5, 1, 2, 2]],
    [{ volume_tons: 5 }, [5, 0, 0, 5]],
    [{}, [0, 0, 0, 0]],
  ])("of %j is %j", (fields, figures) => {
    const balance = balanceFromBatch({ id: 1, code: "P1", name: "", ...fields });
    expect([
      balance.received_tons,
      balance.processed_tons,
      balance.disposed_tons,
      balance.remaining_tons,
    ]).toEqual(figures);
  });
});

describe("operableBatches", () => {
  it("drops batches whose status is exactly rejected", () => {
    const list = [
      { id: 1, code: "P1", name: "", status: "rejected" },
      { id: 2, code: "P2", name: "", status: "REJECTED" },
      { id: 3, code: "P3", name: "" },
    ];
    expect(operableBatches(list).map((batch) => batch.id)).toEqual([2, 3]);
  });
});
