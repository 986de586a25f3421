import { describe, expect, it } from "vitest";
import {
  criterionText,
  fixedOrDash,
  hazardClassNumeral,
  hazardClassText,
  operationTypeLabel,
  orDash,
  roleLabel,
  statusBadgeClass,
  STATUS_CODES,
  STATUS_FILTER_OPTIONS,
  statusLabel,
  storageDeadlineAlert,
  unitCodeFromLabel,
  unitLabel,
} from "./vocabulary";

describe("orDash", () => {
  it.each([
    ["Лом чёрных металлов", "Лом чёрных металлов"],
    [" с пробелами ", " с пробелами "],
    ["", "—"],
    ["   ", "—"],
    [null, "—"],
    [undefined, "—"],
  ])("shows %j as %j", (text, shown) => {
    expect(orDash(text)).toBe(shown);
  });
});

describe("fixedOrDash", () => {
  it.each([
    [0.25, 3, undefined, "0.250"],
    [12.345, 2, undefined, "12.35"],
    [0, 2, "0", "0.00"],
    [null, 2, undefined, "—"],
    [undefined, 2, "0", "0"],
    [Number.NaN, 2, undefined, "—"],
    [Number.POSITIVE_INFINITY, 3, undefined, "—"],
  ])("writes %j with %i decimals (absent as %j) as %j", (value, digits, absent, shown) => {
    expect(fixedOrDash(value, digits, absent)).toBe(shown);
  });
});

describe("statuses", () => {
  it.each([
    ["accepted", "Принят", "badge badge-accepted"],
    ["ACCEPTED", "Принят", "badge badge-accepted"],
    ["Classified", "Классифицирован", "badge badge-classified"],
    ["confirmed", "Подтверждён", "badge badge-classified"],
    ["processing", "В обработке", "badge badge-classified"],
    ["completed", "Завершён", "badge badge-completed"],
    ["registered", "Зарегистрирован", "badge badge-default"],
    ["verified", "Проверен", "badge badge-completed"],
    ["rejected", "Отклонён", "badge badge-rejected"],
    ["Archived", "Archived", "badge badge-default"],
    ["toString", "toString", "badge badge-default"],
    ["", "—", "badge badge-default"],
    [null, "—", "badge badge-default"],
    [undefined, "—", "badge badge-default"],
  ])("%j reads %j with the class %j", (code, label, badge) => {
    expect(statusLabel(code)).toBe(label);
    expect(statusBadgeClass(code)).toBe(badge);
  });

  it("lists the codes and the filter options in the fixed order", () => {
    expect(STATUS_CODES).toEqual([
      "accepted",
      "classified",
      "confirmed",
      "processing",
      "completed",
      "registered",
      "verified",
      "rejected",
    ]);
    expect(STATUS_FILTER_OPTIONS).toEqual([
      "Все",
      "Принят",
      "Классифицирован",
      "Подтверждён",
      "В обработке",
      "Завершён",
      "Зарегистрирован",
      "Проверен",
      "Отклонён",
    ]);
  });
});

describe("hazard classes", () => {
  it.each([
    [1, "I", "I — чрезвычайно опасные"],
    [2, "II", "II — высокоопасные"],
    [3, "III", "III — умеренно опасные"],
    [4, "IV", "IV — малоопасные"],
    [5, "V", "V — практически неопасные"],
    [6, "6", "6"],
    [0, "0", "0"],
    [2.5, "2.5", "2.5"],
    ["3", "3", "3"],
    [null, "—", "—"],
    [undefined, "—", "—"],
  ])("%j reads %j and %j", (value, numeral, text) => {
    expect(hazardClassNumeral(value)).toBe(numeral);
    expect(hazardClassText(value)).toBe(text);
  });
});

describe("criterionText", () => {
  const CLAUSE_17 =
    "расчётный метод (критерий 1), IV класс при отсутствии подтверждения V класса (п. 17 Приказа № 536)";
  it.each([
    ["ф", "по ФККО-2002 (2003)"],
    ["р", "расчётный метод (критерий 1)"],
    ["Э", "экспериментальный метод (критерий 2)"],
    ["з", "по загрязняющим веществам"],
    ["Р, П", CLAUSE_17],
    ["э; р, п", CLAUSE_17],
    ["ф; з", "по ФККО-2002 (2003); по загрязняющим веществам"],
    ["р, э", "расчётный метод (критерий 1); экспериментальный метод (критерий 2)"],
    ["р,  э", "расчётный метод (критерий 1); экспериментальный метод (критерий 2)"],
    ["р,э", "расчётный метод (критерий 1); экспериментальный метод (критерий 2)"],
    ["х", "х"],
    ["р, х", "расчётный метод (критерий 1); х"],
    [" , ; ", " , ; "],
    ["—", "—"],
    ["   ", "—"],
    ["", "—"],
    [null, "—"],
    [undefined, "—"],
  ])("%j reads %j", (code, text) => {
    expect(criterionText(code)).toBe(text);
  });
});

describe("roleLabel", () => {
  it.each([
    ["operator", "Оператор"],
    ["chief", "Начальник службы"],
    ["ecologist", "Эколог"],
    ["admin", "Администратор"],
    ["Admin", "Администратор"],
    ["manager", "manager"],
    ["toString", "toString"],
    ["", ""],
  ])("names %j %j", (role, label) => {
    expect(roleLabel(role)).toBe(label);
  });
});

describe("operationTypeLabel", () => {
  it.each([
    ["processing", "Переработка"],
    ["disposal", "Утилизация"],
    ["export", "Вывоз"],
    ["transfer", "Передача"],
    ["receipt", "Поступление"],
    ["classify", "Классификация"],
    ["reject", "Отклонение"],
    ["recount", "recount"],
    ["constructor", "constructor"],
    ["", ""],
    [null, "—"],
    [undefined, "—"],
  ])("%j reads %j", (code, label) => {
    expect(operationTypeLabel(code)).toBe(label);
  });
});

describe("units", () => {
  it.each([
    ["t", "т"],
    ["kg", "кг"],
    ["m3", "м³"],
    ["l", "л"],
    ["bbl", "bbl"],
    [null, "т"],
    [undefined, "т"],
  ])("unitLabel of %j is %j", (code, label) => {
    expect(unitLabel(code)).toBe(label);
  });

  it.each([
    ["тонн", "t"],
    ["кг", "kg"],
    ["м³", "m3"],
    ["л", "l"],
    ["т", "t"],
    ["m3", "t"],
    ["", "t"],
  ])("unitCodeFromLabel of %j is %j", (label, code) => {
    expect(unitCodeFromLabel(label)).toBe(code);
  });
});

describe("storageDeadlineAlert", () => {
  const HOUR = 3600000;
  const now = Date.parse("2025-03-01T12:00:00Z");
  const tenHoursAgo = "2025-03-01T02:00:00Z";

  it.each([
    ["16 h after 10 h", tenHoursAgo, 16, now, "warning", "До срока: 6 ч"],
    ["16.5 h after 10 h", tenHoursAgo, 16.5, now, "ok", "Срок: 7 ч"],
    ["6 h plus a millisecond left", tenHoursAgo, 16, now - 1, "ok", "Срок: 7 ч"],
    ["10 h at the very instant", tenHoursAgo, 10, now, "warning", "До срока: 0 ч"],
    ["10 h a millisecond later", tenHoursAgo, 10, now + 1, "overdue", "Срок хранения истёк"],
    [
      "0 h at the receipt instant",
      tenHoursAgo,
      0,
      Date.parse(tenHoursAgo),
      "warning",
      "До срока: 0 ч",
    ],
    [
      "0 h once receipt has passed",
      tenHoursAgo,
      0,
      Date.parse(tenHoursAgo) + 1,
      "overdue",
      "Срок хранения истёк",
    ],
    ["a part hour rounded up", tenHoursAgo, 12.2, now, "warning", "До срока: 3 ч"],
    ["a date alone, read as UTC midnight", "2025-03-01", 24, now, "ok", "Срок: 12 ч"],
    ["an offset", "2025-03-01T14:00:00+03:00", 2, now, "warning", "До срока: 1 ч"],
  ])("%s", (_label, receivedAt, hours, at, kind, text) => {
    expect(storageDeadlineAlert(receivedAt, hours, at)).toEqual({ kind, text });
  });

  it("reads a date-time without an offset as local time", () => {
    const localNoon = new Date(2025, 2, 1, 12, 0, 0).getTime();
    expect(storageDeadlineAlert("2025-03-01T10:00:00", 5, localNoon)).toEqual({
      kind: "warning",
      text: "До срока: 3 ч",
    });
    expect(storageDeadlineAlert("2025-03-01T10:00:00", 5, localNoon + 3 * HOUR + 1)).toEqual({
      kind: "overdue",
      text: "Срок хранения истёк",
    });
  });

  it.each([
    ["no receipt time", undefined, 16],
    ["an empty receipt time", "", 16],
    ["no storage hours", tenHoursAgo, undefined],
    ["null storage hours", tenHoursAgo, null],
    ["an unreadable date", "вчера", 16],
    ["an impossible date", "2025-13-45T10:00:00Z", 16],
    ["a bare number", "1", 16],
  ])("says nothing for %s", (_label, receivedAt, hours) => {
    expect(storageDeadlineAlert(receivedAt, hours, now)).toEqual({ kind: "unknown", text: "" });
  });

  it("reads the system clock when no time is given", () => {
    expect(storageDeadlineAlert(new Date(Date.now() - HOUR).toISOString(), 3)).toEqual({
      kind: "warning",
      text: "До срока: 2 ч",
    });
  });
});
