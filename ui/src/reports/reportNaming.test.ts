import { describe, expect, it } from "vitest";
import { reportFileName, safeBaseName, utcDateText } from "./reportFileName";
import { reportTypeFor, reportTypeLabel, type ExportFormatId } from "./reportFormats";

describe("report file names", () => {
  // 23:30 in Yekaterinburg (the tests' zone) is still the previous day in UTC.
  const lateEvening = new Date("2026-12-14T23:30:00+05:00");

  it("dates a report by the UTC day", () => {
    expect(utcDateText(lateEvening)).toBe("2026-12-14");
    expect(utcDateText(new Date("2026-12-15T01:00:00+05:00"))).toBe("2026-12-14");
  });

  it.each([
    ["ordavin-otchet", "ordavin-otchet"],
    ["Реестр партий v1.2", "Реестр-партий-v1-2"],
    ["отчёт  за . 2026", "отчёт-за-2026"],
    ["a/b\\c:d*e", "a-b-c-d-e"],
    ["журнал_№5", "журнал_-5"],
    ["٣ 漢字", "٣-漢字"],
  ])("makes %j safe as %j", (base, safe) => {
    expect(safeBaseName(base)).toBe(safe);
  });

  it.each([
    ["excel", "ordavin-otchet-2026-12-14.xlsx"],
    ["word", "ordavin-otchet-2026-12-14.doc"],
    ["pdf", "ordavin-otchet-2026-12-14.pdf"],
  ] as const)("names the %s form %s", (format, name) => {
    expect(reportFileName("ordavin-otchet", format, lateEvening)).toBe(name);
  });
});

describe("report types", () => {
  it.each([
    ["excel", true, "batches_excel"],
    ["word", true, "batches_excel"],
    ["pdf", true, "operations_pdf"],
    ["excel", false, "classification_excel"],
    ["word", false, "classification_excel"],
    ["pdf", false, "operations_pdf"],
  ] as [ExportFormatId, boolean, string][])(
    "files the %s form with batchesReport %s as %s",
    (format, batchesReport, type) => {
      expect(reportTypeFor(format, batchesReport)).toBe(type);
    },
  );

  it.each([
    ["batches_excel", "Реестр партий"],
    ["classification_excel", "Журнал классификации"],
    ["operations_pdf", "Отчёт PDF"],
    ["monthly_summary", "monthly_summary"],
    ["", ""],
    ["constructor", "constructor"],
    [undefined, "Отчёт"],
    [null, "Отчёт"],
  ])("labels the type %j as %j", (type, label) => {
    expect(reportTypeLabel(type)).toBe(label);
  });
});
