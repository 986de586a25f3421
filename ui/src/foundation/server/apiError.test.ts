import { describe, expect, it } from "vitest";
import { rewordErrorText, serverErrorText } from "./apiError";

const ORGANIZATION_TEXT = "Укажите организацию или привяжите партию к организации";

describe("serverErrorText", () => {
  it.each([
    ["a detail text", '{"detail":"Партия не найдена"}', 404, "Партия не найдена"],
    [
      "a list of msg records, in list order",
      '{"detail":[{"loc":["body","volume"],"msg":"поле обязательно"},{"msg":"значение слишком велико"}]}',
      422,
      "поле обязательно; значение слишком велико",
    ],
    [
      "a list mixing texts, msg records and other records",
      '{"detail":["первое",{"msg":"второе"},{"code":3},{"msg":7}]}',
      422,
      'первое; второе; {"code":3}; 7',
    ],
    [
      "an HTML page, as its whole text",
      "<html><body><h1>502 Bad Gateway</h1></body></html>",
      502,
      "<html><body><h1>502 Bad Gateway</h1></body></html>",
    ],
    ["JSON without a detail, as its text", '{"error":"нет"}', 400, '{"error":"нет"}'],
    ["a detail of another kind", '{"detail":42}', 400, '{"detail":42}'],
    ["an empty body, by its status", "", 500, "Ошибка сервера (500)"],
    ["an empty body with status 418", "", 418, "Ошибка сервера (418)"],
    [
      "a detail naming organization_id in capitals",
      '{"detail":"Field ORGANIZATION_ID is required"}',
      422,
      ORGANIZATION_TEXT,
    ],
    [
      "a msg list naming batch_id",
      '{"detail":[{"msg":"Batch_ID: value is not a valid integer"},{"msg":"а batch_id ещё раз"}]}',
      422,
      "идентификатор партии: value is not a valid integer; а идентификатор партии ещё раз",
    ],
  ])("words %s", (_label, body, status, expected) => {
    expect(serverErrorText(body, status)).toBe(expected);
  });
});

describe("rewordErrorText", () => {
  it.each([
    ["organization_id не указан", ORGANIZATION_TEXT],
    ["Invalid Organization_Id and batch_id", ORGANIZATION_TEXT],
    ["Неверный BATCH_ID в запросе", "Неверный идентификатор партии в запросе"],
    ["batch_id,batch_Id", "идентификатор партии,идентификатор партии"],
    ["Количество превышает остаток", "Количество превышает остаток"],
    ["", ""],
  ])("rewords %j", (text, expected) => {
    expect(rewordErrorText(text)).toBe(expected);
    expect(rewordErrorText(rewordErrorText(text))).toBe(expected);
  });
});
