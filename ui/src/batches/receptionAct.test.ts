import { describe, expect, it } from "vitest";
import type { Batch } from "../foundation/server/serverTypes";
import type { BatchMeta } from "./batchMeta";
import { buildReceptionAct, formatActDateTime, receptionActFileName } from "./receptionAct";

// 09:05 UTC is 14:05 in the tests' zone (UTC+5): the act prints local time, the name UTC.
const NOW = new Date(Date.UTC(2026, 11, 14, 9, 5, 31, 123));
const SIGNATURES = "___________________&nbsp;&nbsp;&nbsp;Подпись: _____________";

const FULL: Batch = {
  id: 7,
  code: "P12",
  name: "Отходы масел",
  fkko_code: "4 06 110 01 31 3",
  hazard_class: 3,
  status: "accepted",
  volume: 250,
  volume_unit: "kg",
  volume_tons: 0.25,
  received_at: "2026-12-14T08:30:00",
  source_department: "Цех №2",
  composition: "вода 30 %",
};

function meta(fields: Partial<BatchMeta> = {}): BatchMeta {
  return { batchId: 7, batchCode: "P12", updatedAt: NOW.toISOString(), ...fields };
}

describe("buildReceptionAct", () => {
  it("writes every line of a full batch, the typed composition before the server's", () => {
    const text = buildReceptionAct(
      FULL,
      meta({ composition: "  масло 70 %  ", confirmingDocumentPath: "/home/u/docs/скан.pdf" }),
      NOW,
    );
    expect(text.split("\n")).toEqual([
      "<!DOCTYPE html>",
      '<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:w="urn:schemas-microsoft-com:office:word">',
      '<head><meta charset="utf-8"><title>Акт P12</title></head>',
      '<body style="font-family: Times New Roman, serif; font-size: 12pt; line-height: 1.4;">',
      '<h1 style="text-align:center;font-size:18px;">АКТ ПРИЁМА-ПЕРЕДАЧИ ОТХОДОВ №P12</h1>',
      "<p>Дата составления: 14.12.2026 14:05</p>",
      "<p><strong>1. Сведения о партии отходов</strong></p>",
      "<p>Код партии: P12</p>",
      "<p>Наименование отхода: Отходы масел</p>",
      "<p>Код ФККО: 4 06 110 01 31 3</p>",
      "<p>Класс опасности: III — умеренно опасные</p>",
      "<p>Объём: 0.250 т</p>",
      "<p>Объём (как введено): 250 кг</p>",
      "<p>Дата поступления: 2026-12-14 08:30</p>",
      "<p>Цех-источник: Цех №2</p>",
      "<p>Состав отходов: масло 70 %</p>",
      "<p>Подтверждающий документ: скан.pdf</p>",
      "<p>Статус: Принят</p>",
      "<p><strong>2. Передача на склад</strong></p>",
      `<p>От оператора склада: ${SIGNATURES}</p>`,
      `<p>От представителя цеха-источника: ${SIGNATURES}</p>`,
      "</body>",
      "</html>",
    ]);
    expect(text.endsWith("</html>")).toBe(true);
  });

  it("prints dashes and leaves out the optional lines for a sparse batch", () => {
    const sparse = { id: 8, volume: 0, composition: "   " } as unknown as Batch;
    const lines = buildReceptionAct(sparse, meta({ composition: " " }), NOW).split("\n");
    expect(lines.slice(2, 20)).toEqual([
      '<head><meta charset="utf-8"><title>Акт </title></head>',
      '<body style="font-family: Times New Roman, serif; font-size: 12pt; line-height: 1.4;">',
      '<h1 style="text-align:center;font-size:18px;">АКТ ПРИЁМА-ПЕРЕДАЧИ ОТХОДОВ №—</h1>',
      "<p>Дата составления: 14.12.2026 14:05</p>",
      "<p><strong>1. Сведения о партии отходов</strong></p>",
      "<p>Код партии: —</p>",
      "<p>Наименование отхода: —</p>",
      "<p>Код ФККО: —</p>",
      "<p>Класс опасности: —</p>",
      "<p>Объём: 0.000 т</p>",
      "<p>Дата поступления: —</p>",
      "<p>Цех-источник: —</p>",
      "<p>Статус: —</p>",
      "<p><strong>2. Передача на склад</strong></p>",
      `<p>От оператора склада: ${SIGNATURES}</p>`,
      `<p>От представителя цеха-источника: ${SIGNATURES}</p>`,
      "</body>",
      "</html>",
    ]);
  });

  it.each([
    ["volume without a unit", { volume: 3, volume_unit: "" }, false],
    ["a negative volume", { volume: -1, volume_unit: "t" }, false],
    ["a fractional volume", { volume: 0.5, volume_unit: "m3" }, true],
  ])("with %s shows the volume as entered: %s", (_, fields, shown) => {
    const text = buildReceptionAct({ ...FULL, ...fields }, meta(), NOW);
    expect(text.includes("<p>Объём (как введено): 0.5 м³</p>")).toBe(shown);
    expect(text.includes("как введено")).toBe(shown);
  });

  it("escapes <, & and > in every value, the title included, and adds no markup", () => {
    const hostile = "A<B&C>";
    const batch: Batch = {
      ...FULL,
      code: hostile,
      name: hostile,
      fkko_code: hostile,
      status: hostile,
      received_at: hostile,
      source_department: hostile,
      volume_unit: hostile,
    };
    const text = buildReceptionAct(
      batch,
      meta({ composition: hostile, confirmingDocumentPath: `/tmp/${hostile}.pdf` }),
      NOW,
    );
    const escaped = "A&lt;B&amp;C&gt;";
    expect(text).toContain(`<title>Акт ${escaped}</title>`);
    expect(text).toContain(`ОТХОДОВ №${escaped}</h1>`);
    for (const label of [
      "Код партии",
      "Наименование отхода",
      "Код ФККО",
      "Дата поступления",
      "Цех-источник",
      "Состав отходов",
      "Статус",
    ]) {
      expect(text).toContain(`<p>${label}: ${escaped}</p>`);
    }
    expect(text).toContain(`<p>Подтверждающий документ: ${escaped}.pdf</p>`);
    expect(text).toContain(`<p>Объём (как введено): 250 ${escaped}</p>`);
    expect(text).not.toContain("<B");
    expect(text).not.toContain("C>");
  });

  it("leaves quotes as typed", () => {
    const text = buildReceptionAct({ ...FULL, name: `"Ёлка" 'и'` }, meta(), NOW);
    expect(text).toContain(`<p>Наименование отхода: "Ёлка" 'и'</p>`);
  });
});

describe("formatActDateTime", () => {
  it.each([
    [undefined, "—"],
    [null, "—"],
    ["", "—"],
    ["2026-12-14T09:05:31", "2026-12-14 09:05"],
    ["2026-12-14 09:05", "2026-12-14 09:05"],
    ["2026-12-14", "2026-12-14"],
    ["2026-12-14T09:0", "2026-12-14"],
    ["14.12.26", "14.12.26"],
  ])("%j is printed as %j", (value, printed) => {
    expect(formatActDateTime(value)).toBe(printed);
  });
});

describe("receptionActFileName", () => {
  it.each([
    ["P12", "Акт_P12_202612140905.doc"],
    ["П12", "Акт_П12_202612140905.doc"],
    ["A<B&C>", "Акт_A_B_C__202612140905.doc"],
    ["", "Акт_batch_202612140905.doc"],
    [undefined, "Акт_batch_202612140905.doc"],
    ["///", "Акт___202612140905.doc"],
    ["p-1_x y", "Акт_p-1_x_y_202612140905.doc"],
  ])("%j gives %s", (code, name) => {
    expect(receptionActFileName(code, NOW)).toBe(name);
  });

  it("names two acts of one minute alike", () => {
    const later = new Date(NOW.getTime() + 20000);
    expect(receptionActFileName("P1", later)).toBe(receptionActFileName("P1", NOW));
  });
});
