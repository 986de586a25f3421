import { pdfReportBytes } from "../src/reports/pdfReport";
import type { ReportTable } from "../src/reports/reportText";
import { spreadsheetReportBytes } from "../src/reports/spreadsheetReport";
import { wordReportBytes } from "../src/reports/wordReport";

/**
 * A page that builds a register of generated batches in one form, in a real web engine, and
 * measures the time to bytes and the longest gap of a 10 ms timer meanwhile (how long the window
 * could not answer). The driver reads the figures and the file from `window.reportBench`.
 */

const STATUSES = ["Принят", "Классифицирован", "В обработке", "Завершён", "Отклонён"];

function register(rowCount: number): ReportTable {
  const rows = Array.from({ length: rowCount }, (_, i) => [
    `ПАР-${String(i + 1).padStart(5, "0")}`,
    i % 7 === 0
      ? "Отходы минеральных масел моторных & прочие <смеси> с длинным названием для переноса"
      : "Осадок очистных сооружений",
    "7 22 200 01 39 4",
    ["I", "II", "III", "IV", "V"][i % 5],
    STATUSES[i % STATUSES.length],
    `${String((i % 28) + 1).padStart(2, "0")}.03.2026`,
    ((i % 97) * 0.125).toFixed(3),
    i % 3 === 0 ? "Котельная" : "Цех №2",
  ]);
  return {
    headers: ["Код", "Название", "ФККО", "Класс", "Статус", "Дата", "Объём т", "Подразделение"],
    rows,
  };
}

function build(form: string, table: ReportTable): Promise<Uint8Array> {
  if (form === "xlsx") return spreadsheetReportBytes(table);
  if (form === "doc") return Promise.resolve(wordReportBytes(table));
  return pdfReportBytes(table);
}

function base64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

async function run(form: string, rowCount: number, withFile: boolean) {
  const table = register(rowCount);
  let last = performance.now();
  let longestGap = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longestGap = Math.max(longestGap, now - last);
    last = now;
  }, 10);
  const started = performance.now();
  try {
    const bytes = await build(form, table);
    const ms = performance.now() - started;
    return {
      ms,
      size: bytes.length,
      longestGapMs: Math.max(longestGap, performance.now() - last),
      file: withFile ? base64(bytes) : "",
    };
  } finally {
    clearInterval(timer);
  }
}

declare global {
  interface Window {
    reportBench: typeof run;
  }
}

window.reportBench = run;
document.title = "ready";
