import type { Batch } from "../foundation/server/serverTypes";
import { DASH, hazardClassText, statusLabel, unitLabel } from "../foundation/vocabulary";
import { fileNameOfPath, type BatchMeta } from "./batchMeta";

/** Makes a value safe to place into the act: no batch or user text can add markup. */
export function escapeActText(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/** A server time as the act prints it: date and minutes, a bare date, or a dash. */
export function formatActDateTime(value: string | null | undefined): string {
  if (!value) return DASH;
  if (value.length >= 16) return value.slice(0, 16).replace("T", " ");
  if (value.length >= 10) return value.slice(0, 10);
  return value;
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** Local time as dd.mm.yyyy HH:MM. */
function localStamp(now: Date): string {
  const date = `${twoDigits(now.getDate())}.${twoDigits(now.getMonth() + 1)}.${now.getFullYear()}`;
  return `${date} ${twoDigits(now.getHours())}:${twoDigits(now.getMinutes())}`;
}

/** UTC time as twelve digits, yyyyMMddHHmm. */
function utcStamp(now: Date): string {
  return (
    String(now.getUTCFullYear()) +
    twoDigits(now.getUTCMonth() + 1) +
    twoDigits(now.getUTCDate()) +
    twoDigits(now.getUTCHours()) +
    twoDigits(now.getUTCMinutes())
  );
}

function textOrDash(value: string | null | undefined): string {
  return value === undefined || value === null ? DASH : value;
}

function finiteNumber(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function labelled(label: string, value: string): string {
  return `<p>${label}: ${escapeActText(value)}</p>`;
}

function actComposition(batch: Batch, meta: BatchMeta): string {
  const own = (meta.composition ?? "").trim();
  return own !== "" ? own : (batch.composition ?? "").trim();
}

const SIGNATURE_GAP = "&nbsp;&nbsp;&nbsp;";
const SIGNATURES = `___________________${SIGNATURE_GAP}Подпись: _____________`;

function contentLines(batch: Batch, meta: BatchMeta, now: Date): string[] {
  const code = textOrDash(batch.code);
  const lines = [
    `<h1 style="text-align:center;font-size:18px;">АКТ ПРИЁМА-ПЕРЕДАЧИ ОТХОДОВ №${escapeActText(code)}</h1>`,
    labelled("Дата составления", localStamp(now)),
    "<p><strong>1. Сведения о партии отходов</strong></p>",
    labelled("Код партии", code),
    labelled("Наименование отхода", textOrDash(batch.name)),
    labelled("Код ФККО", textOrDash(batch.fkko_code)),
    labelled("Класс опасности", hazardClassText(batch.hazard_class)),
    `<p>Объём: ${(finiteNumber(batch.volume_tons) ?? 0).toFixed(3)} т</p>`,
  ];
  const volume = finiteNumber(batch.volume);
  if (volume !== undefined && volume > 0 && batch.volume_unit) {
    lines.push(
      `<p>Объём (как введено): ${String(volume)} ${escapeActText(unitLabel(batch.volume_unit))}</p>`,
    );
  }
  lines.push(
    labelled("Дата поступления", formatActDateTime(batch.received_at)),
    labelled("Цех-источник", textOrDash(batch.source_department)),
  );
  const composition = actComposition(batch, meta);
  if (composition !== "") lines.push(labelled("Состав отходов", composition));
  const confirming = fileNameOfPath(meta.confirmingDocumentPath);
  if (confirming !== "") lines.push(labelled("Подтверждающий документ", confirming));
  lines.push(
    labelled("Статус", statusLabel(batch.status)),
    "<p><strong>2. Передача на склад</strong></p>",
    `<p>От оператора склада: ${SIGNATURES}</p>`,
    `<p>От представителя цеха-источника: ${SIGNATURES}</p>`,
  );
  return lines;
}

/** The reception act as an HTML text that word processors open as a document. */
export function buildReceptionAct(batch: Batch, meta: BatchMeta, now = new Date()): string {
  return [
    "<!DOCTYPE html>",
    '<html xmlns:o="urn:schemas-microsoft-com:office:office" xmlns:w="urn:schemas-microsoft-com:office:word">',
    `<head><meta charset="utf-8"><title>Акт ${escapeActText(batch.code ?? "")}</title></head>`,
    '<body style="font-family: Times New Roman, serif; font-size: 12pt; line-height: 1.4;">',
    ...contentLines(batch, meta, now),
    "</body>",
    "</html>",
  ].join("\n");
}

/** "Акт_{code}_{UTC minute}.doc", the code cut down to letters, digits, "_" and "-". */
export function receptionActFileName(code: string | null | undefined, now = new Date()): string {
  const safe = (code ?? "").replace(/[^\p{L}\p{Nd}_-]+/gu, "_");
  return `Акт_${safe === "" ? "batch" : safe}_${utcStamp(now)}.doc`;
}
