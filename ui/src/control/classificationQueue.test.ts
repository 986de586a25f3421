import { describe, expect, it } from "vitest";
import type { Batch } from "../foundation/server/serverTypes";
import {
  CONCLUSION_TOO_SHORT_TEXT,
  NO_HAZARD_CLASS_TEXT,
  REASON_TOO_SHORT_TEXT,
  batchLabel,
  checkClassification,
  checkRejection,
  classificationClassText,
  searchQueue,
  tonsText,
} from "./classificationQueue";

describe("classificationClassText", () => {
  it.each([
    [1, "I — чрезвычайно опасные"],
    [2, "II — высокой опасности"],
    [3, "III — умеренной опасности"],
    [4, "IV — малоопасные"],
    [5, "V — практически неопасные"],
    [0, "—"],
    [6, "—"],
    [2.5, "—"],
    [null, "—"],
    [undefined, "—"],
    ["3", "—"],
  ])("class %j reads %j", (value, text) => {
    expect(classificationClassText(value)).toBe(text);
  });
});

describe("checkClassification", () => {
  it.each([
    [3, "abc", { ok: true, value: { hazardClass: 3, note: "abc" } }],
    [3, "  abc \n", { ok: true, value: { hazardClass: 3, note: "abc" } }],
    [5, " Класс подтверждён ", { ok: true, value: { hazardClass: 5, note: "Класс подтверждён" } }],
    [3, "  ab  ", { ok: false, error: CONCLUSION_TOO_SHORT_TEXT }],
    [3, "", { ok: false, error: CONCLUSION_TOO_SHORT_TEXT }],
    [undefined, "достаточно длинное заключение", { ok: false, error: NO_HAZARD_CLASS_TEXT }],
    [null, "", { ok: false, error: NO_HAZARD_CLASS_TEXT }],
    [0, "заключение", { ok: false, error: NO_HAZARD_CLASS_TEXT }],
    [6, "заключение", { ok: false, error: NO_HAZARD_CLASS_TEXT }],
  ])("class %j with %j gives %j", (hazardClass, conclusion, outcome) => {
    expect(checkClassification(hazardClass, conclusion)).toEqual(outcome);
  });
});

describe("checkRejection", () => {
  it.each([
    ["  нет  ", { ok: true, value: "нет" }],
    ["Нет паспорта отхода", { ok: true, value: "Нет паспорта отхода" }],
    [" да ", { ok: false, error: REASON_TOO_SHORT_TEXT }],
    ["\t\n", { ok: false, error: REASON_TOO_SHORT_TEXT }],
  ])("reason %j gives %j", (reason, outcome) => {
    expect(checkRejection(reason)).toEqual(outcome);
  });
});

describe("batchLabel", () => {
  it("is the code, or P and the id for a batch without one", () => {
    expect(batchLabel({ id: 7, code: "BT-7" })).toBe("BT-7");
    expect(batchLabel({ id: 42, code: "" })).toBe("P42");
  });
});

describe("searchQueue", () => {
  const queue: Batch[] = [
    {
      id: 1,
      code: "BT-001",
      name: "Лампы ртутные",
      fkko_code: "4 71 101 01 52 1",
      source_department: "Цех №1",
    },
    { id: 2, code: "BT-002", name: "Шлам", fkko_code: null, source_department: "Котельная" },
    { id: 3, code: "BT-003", name: "Ветошь", fkko_code: "9 19 204 02 60 4" },
  ];

  it.each([
    ["", [1, 2, 3]],
    ["   ", [1, 2, 3]],
    [" bt-00", [1, 2, 3]],
    ["КОТЕЛЬ", [2]],
    ["4 71 101", [1]],
    ["ветошь", [3]],
    ["нет такого", []],
  ])("%j shows %j in the server's order", (query, ids) => {
    expect(searchQueue(queue, query).map((batch) => batch.id)).toEqual(ids);
  });
});

describe("tonsText", () => {
  it.each([
    [1.5, "1.500"],
    [0, "0.000"],
    [12.34567, "12.346"],
    [null, ""],
    [undefined, ""],
  ])("%j tons read %j", (value, text) => {
    expect(tonsText(value)).toBe(text);
  });
});
