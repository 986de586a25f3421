import { describe, expect, it } from "vitest";
import { wordReportBytes, wordReportText } from "./wordReport";

const HEAD =
  '<!DOCTYPE html>\n<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:w="urn:schemas-microsoft-com:office:word">\n<head><meta charset="utf-8"><title>Отчёт</title></head>\n<body>\n<table border="1" cellspacing="0" cellpadding="4">\n';
const TAIL = "\n</table>\n</body>\n</html>";

describe("the Word form", () => {
  it("writes the ten lines byte for byte, escaping &, < and > and an entity once more", () => {
    const text = wordReportText({
      headers: ["Код", "A & B"],
      rows: [
        ["П-1", "<b>x</b> &amp; y"],
        ["П-2", undefined],
      ],
    });
    expect(text).toBe(
      HEAD +
        "<thead><tr><th>Код</th><th>A &amp; B</th></tr></thead>\n" +
        "<tbody><tr><td>П-1</td><td>&lt;b&gt;x&lt;/b&gt; &amp;amp; y</td></tr>" +
        "<tr><td>П-2</td><td></td></tr></tbody>" +
        TAIL,
    );
    expect(text.split("\n")).toHaveLength(10);
  });

  it("keeps an empty body section for a table without rows", () => {
    expect(wordReportText({ headers: ["Код"], rows: [] })).toBe(
      `${HEAD}<thead><tr><th>Код</th></tr></thead>\n<tbody></tbody>${TAIL}`,
    );
  });

  it("is UTF-8 without a byte-order mark and without a final line feed", () => {
    const bytes = wordReportBytes({ headers: ["Ё"], rows: [] });
    expect([...bytes.slice(0, 3)]).toEqual([0x3c, 0x21, 0x44]);
    expect(new TextDecoder().decode(bytes)).toContain("<th>Ё</th>");
    expect(bytes[bytes.length - 1]).toBe(">".charCodeAt(0));
  });
});
