import { describe, expect, it } from "vitest";
import type { Batch } from "../foundation/server/serverTypes";
import {
  batchReportOptions,
  batchReportRows,
  batchReportTotals,
  formatDayMonthYear,
  NO_FILTER,
  selectBatches,
  type BatchReportFilter,
} from "./batchReport";

function batch(id: number, fields: Partial<Batch> = {}): Batch {
  return { id, code: `П-${id}`, name: `Партия ${id}`, ...fields };
}

const BATCHES: Batch[] = [
  batch(1, { status: "ACCEPTED", received_at: "2026-03-05T23:59:00", volume_tons: 1.5 }),
  batch(2, { status: "completed", received_at: "2026-03-05T00:00:00+05:00", volume_tons: 2.25 }),
  batch(3, { status: "rejected", received_at: "2026-03-06T08:00:00", source_department: "Цех Б" }),
  batch(4, { status: "accepted" }),
  batch(5, { status: "archived", received_at: "2026-03-04T10:00:00", name: "Лом ЧЁРНЫЙ" }),
];

function ids(filter: Partial<BatchReportFilter>): number[] {
  return selectBatches(BATCHES, { ...NO_FILTER, ...filter }).map((selected) => selected.id);
}

describe("formatDayMonthYear", () => {
  it.each([
    ["2026-03-05T10:00:00Z", "05.03.2026"],
    ["2026-03-05", "05.03.2026"],
    ["2026-03", "2026-03"],
    ["2026--05", "2026--05"],
    ["вчера", "вчера"],
    ["", "—"],
    [null, "—"],
    [undefined, "—"],
  ])("writes %j as %j", (value, text) => {
    expect(formatDayMonthYear(value)).toBe(text);
  });
});

describe("selectBatches", () => {
  it.each([
    ["everything, in the server's order", {}, [1, 2, 3, 4, 5]],
    ["a status label, whatever the code's letter case", { status: "Принят" }, [1, 4]],
    ["an unknown status matches no label", { status: "Отклонён" }, [3]],
    ["a from-date drops the batch without a date", { dateFrom: "2026-03-05" }, [1, 2, 3]],
    ["a to-date alone keeps the batch without a date", { dateTo: "2026-03-05" }, [1, 2, 4, 5]],
    ["one day, whatever the time of day", { dateFrom: "2026-03-05", dateTo: "2026-03-05" }, [1, 2]],
    ["the label of a status, lower-cased", { search: "  завершён " }, [2]],
    ["a department", { search: "цех б" }, [3]],
    ["a name in any letter case", { search: "лом чёр" }, [5]],
    [
      "status, period and text together",
      { status: "Принят", dateTo: "2026-03-05", search: "п-" },
      [1, 4],
    ],
  ])("selects %s", (_, filter, expected) => {
    expect(ids(filter)).toEqual(expected);
  });
});

describe("batchReportTotals", () => {
  it("sums the selection's tons, counting an absent volume as 0, and takes operations as given", () => {
    expect(batchReportTotals(BATCHES, { operations_count: 17 })).toEqual({
      batches: 5,
      volumeTons: "3.75",
      operations: 17,
    });
  });

  it("reads 0.00 tons and 0 operations for an empty selection and a missing summary", () => {
    expect(batchReportTotals([], undefined)).toEqual({
      batches: 0,
      volumeTons: "0.00",
      operations: 0,
    });
    expect(batchReportTotals([], {}).operations).toBe(0);
  });
});

describe("batchReportRows", () => {
  it("writes each batch's cells in the column order, with the agreed stand-ins for absent values", () => {
    const rows = batchReportRows([
      batch(1, {
        fkko_code: "4 06 110 01 31 3",
        hazard_class: 3,
        status: "processing",
        received_at: "2026-12-14T09:00:00",
        volume_tons: 1.23456,
        source_department: "Котельная",
      }),
      batch(2, { code: undefined as unknown as string, volume_tons: 0 }),
    ]);
    expect(rows).toEqual([
      [
        "П-1",
        "Партия 1",
        "4 06 110 01 31 3",
        "III",
        "В обработке",
        "14.12.2026",
        "1.235",
        "Котельная",
      ],
      ["", "Партия 2", "", "—", "—", "—", "0.000", ""],
    ]);
  });
});

describe("batchReportOptions", () => {
  const now = new Date("2026-12-14T22:00:00Z");

  it("files the register under today's UTC date with the period when set", () => {
    expect(batchReportOptions({ ...NO_FILTER, dateFrom: "2026-12-01" }, now)).toEqual({
      batchesReport: true,
      title: "Реестр партий Ordavin 2026-12-14",
      dateFrom: "2026-12-01",
      uploadToServer: true,
    });
    expect(batchReportOptions(NO_FILTER, now)).not.toHaveProperty("dateTo");
  });
});
