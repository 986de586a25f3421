import { describe, expect, it } from "vitest";
import { positiveDecimal } from "./decimalText";
import {
  batchCreationBody,
  deadlineHours,
  isRegistrableClass,
  nextBatchCode,
  volumeToTons,
  type RegistrationFields,
} from "./registration";

describe("nextBatchCode", () => {
  it.each([
    [[], "P1"],
    [["A1", "P-2", "P3a", "AB12", " ", null, undefined], "P1"],
    [["P1", " p0012 ", "P9"], "P13"],
    [["P99999999999999999999"], "P100000000000000000000"],
    [["П5", "P٣"], "P1"],
  ])("over %j proposes %s", (codes, proposal) => {
    expect(nextBatchCode(codes)).toBe(proposal);
  });
});

describe("positiveDecimal", () => {
  it.each([
    ["1", 1],
    ["1,5", 1.5],
    ["0,5", 0.5],
    ["1,5,7", 1.5],
    ["2 т", 2],
    ["  3.25", 3.25],
    ["0", undefined],
    ["-1", undefined],
    ["тонна", undefined],
    ["", undefined],
    ["Infinity", undefined],
  ])("%j reads as %j", (text, value) => {
    expect(positiveDecimal(text)).toBe(value);
  });
});

describe("volumeToTons", () => {
  it.each([
    [2, "тонн", 2],
    [250, "кг", 0.25],
    [0.5, "м³", 0.75],
    [1500, "л", 1.5],
  ])("%f %s is %f t", (volume, unit, tonnes) => {
    expect(volumeToTons(volume, unit)).toBe(tonnes);
  });
});

describe("deadlineHours", () => {
  it.each([
    ["", 48],
    ["0", 48],
    ["часы", 48],
    ["72ч", 72],
    ["12,5", 12],
    ["12.5", 12.5],
    ["-6", -6],
  ])("%j sends %f", (text, hours) => {
    expect(deadlineHours(text)).toBe(hours);
  });
});

describe("isRegistrableClass", () => {
  it.each([
    [1, true],
    [5, true],
    [0, false],
    [6, false],
    [null, false],
    [undefined, false],
  ])("class %j may be registered: %s", (hazardClass, allowed) => {
    expect(isRegistrableClass(hazardClass)).toBe(allowed);
  });
});

describe("batchCreationBody", () => {
  const fields: RegistrationFields = {
    code: "  P4 ",
    entry: { name: "Шлам", fkko_code: "7 22 200 01 39 4", hazard_class: 4 },
    volume: 0.5,
    unitLabel: "м³",
    deadline: "72ч",
    department: "Цех №1",
    composition: "  песок, вода ",
  };

  it("holds every key in its order, the code and composition trimmed", () => {
    const body = batchCreationBody(fields);
    expect(JSON.stringify(body)).toBe(
      JSON.stringify({
        code: "P4",
        name: "Шлам",
        fkko_code: "7 22 200 01 39 4",
        hazard_class: 4,
        volume: 0.5,
        volume_unit: "m3",
        volume_tons: 0.75,
        storage_deadline_hours: 72,
        source_department: "Цех №1",
        composition: "песок, вода",
      }),
    );
  });

  it("leaves out the department for — and a blank composition, and sends an empty code", () => {
    const body = batchCreationBody({
      ...fields,
      code: "  ",
      entry: { hazard_class: 2 },
      department: "",
      composition: " \n ",
      unitLabel: "кг",
      volume: 250,
    });
    expect(body).toEqual({
      code: "",
      name: "",
      fkko_code: "",
      hazard_class: 2,
      volume: 250,
      volume_unit: "kg",
      volume_tons: 0.25,
      storage_deadline_hours: 72,
    });
  });
});
