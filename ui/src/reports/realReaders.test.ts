import { Blob as NodeBlob } from "node:buffer";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { SPREADSHEET_SHEET_NAME, spreadsheetBytes } from "./spreadsheetReport";
import { wordReportBytes } from "./wordReport";

/** The report files as the program writes them, read back by LibreOffice run headless. */

const HEADERS = ["Код", "Название", "ФККО", "Класс", "Статус", "Дата", "Объём т", "Подразделение"];
const ROWS = [
  [
    "П-0001",
    "Лом & обрезки <чёрных> металлов",
    "4 61 010 01 20 5",
    "V",
    "Принят",
    "05.03.2026",
    "1.250",
    "Цех №1",
  ],
  ["П-0002", 'Шлам "масляный", &amp; прочее', "", "—", "—", "—", "", ""],
  ["0042", "=SUM(A1:A2)", "007", "III", "Завершён", "31.12.2026", "0.000", "  пробелы  "],
];

let folder: string;
let profile: string;

function soffice(format: string, file: string): string {
  execFileSync(
    "soffice",
    [
      `-env:UserInstallation=${profile}`,
      "--headless",
      "--convert-to",
      format,
      "--outdir",
      folder,
      file,
    ],
    { stdio: "pipe", timeout: 120000 },
  );
  const converted = file.replace(/\.[^.]+$/u, `.${format.split(":")[0]}`);
  return readFileSync(converted, "utf8").replace(/^\uFEFF/u, "");
}

/** Splits CSV text as LibreOffice writes it: comma-separated, quoted with doubled quotes. */
function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = "";
  let quoted = false;
  for (let i = 0; i < text.length; i += 1) {
    const char = text[i];
    if (quoted) {
      if (char === '"' && text[i + 1] === '"') {
        cell += '"';
        i += 1;
      } else if (char === '"') quoted = false;
      else cell += char;
    } else if (char === '"') quoted = true;
    else if (char === ",") {
      row.push(cell);
      cell = "";
    } else if (char === "\n") {
      rows.push([...row, cell]);
      row = [];
      cell = "";
    } else if (char !== "\r") cell += char;
  }
  if (cell !== "" || row.length > 0) rows.push([...row, cell]);
  return rows;
}

beforeAll(() => {
  // The engine's own Blob, which reads back its bytes like the web view's does (jsdom's cannot).
  vi.stubGlobal("Blob", NodeBlob);
  folder = mkdtempSync(join(tmpdir(), "ordavin-report-files-"));
  profile = pathToFileURL(join(folder, "profile")).href;
});

afterAll(() => {
  vi.unstubAllGlobals();
  rmSync(folder, { recursive: true, force: true });
});

describe("report files read by LibreOffice", { timeout: 180000 }, () => {
  it("gives back every header and cell of the spreadsheet exactly, as text", async () => {
    const file = join(folder, "register.xlsx");
    writeFileSync(file, await spreadsheetBytes({ headers: HEADERS, rows: ROWS }));
    const csv = soffice("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false", file);
    expect(parseCsv(csv)).toEqual([HEADERS, ...ROWS]);
  });

  it("holds one sheet named Отчёт, of text cells only, and the header row alone for no rows", async () => {
    const file = join(folder, "empty.xlsx");
    writeFileSync(file, await spreadsheetBytes({ headers: HEADERS, rows: [] }));
    const flat = soffice("fods", file);
    const sheets = [...flat.matchAll(/<table:table table:name="([^"]*)"/gu)].map((m) => m[1]);
    expect(sheets).toEqual([SPREADSHEET_SHEET_NAME]);
    const types = [...flat.matchAll(/office:value-type="([^"]*)"/gu)].map((m) => m[1]);
    expect(types).toEqual(HEADERS.map(() => "string"));
  });

  it("reads the Word form as the table, with &, < and > as written", () => {
    const file = join(folder, "register.doc");
    writeFileSync(file, wordReportBytes({ headers: HEADERS, rows: ROWS }));
    const lines = soffice("txt:Text (encoded):UTF8", file)
      .split("\n")
      .filter((line) => line !== "");
    expect(lines.slice(0, HEADERS.length)).toEqual(HEADERS);
    expect(lines).toContain("Лом & обрезки <чёрных> металлов");
    expect(lines).toContain('Шлам "масляный", &amp; прочее');
    expect(lines).toContain("=SUM(A1:A2)");
  });
});
