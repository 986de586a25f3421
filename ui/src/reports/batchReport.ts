import type { Batch, DashboardSummary } from "../foundation/server/serverTypes";
import { DASH, hazardClassNumeral, statusLabel } from "../foundation/vocabulary";
import type { ExportOptions } from "./buildReportFile";
import { utcDateText } from "./reportFileName";

/** The batch register report: which batches it selects, their totals and its export table. */

export const ALL_STATUSES = "Все";

export interface BatchReportFilter {
  /** A status label, or "Все". */
  status: string;
  /** YYYY-MM-DD or empty. */
  dateFrom: string;
  dateTo: string;
  search: string;
}

export const NO_FILTER: BatchReportFilter = {
  status: ALL_STATUSES,
  dateFrom: "",
  dateTo: "",
  search: "",
};

/** A date written day first: 2026-03-05… gives 05.03.2026; absent or empty gives "—". */
export function formatDayMonthYear(value: string | null | undefined): string {
  if (!value) return DASH;
  const head = value.slice(0, 10);
  const [year, month, day] = head.split("-");
  if (!year || !month || !day) return head;
  return `${day}.${month}.${year}`;
}

function receivedDay(batch: Batch): string {
  return (batch.received_at ?? "").slice(0, 10);
}

function matchesSearch(batch: Batch, needle: string): boolean {
  return [batch.code, batch.name, batch.source_department, statusLabel(batch.status)].some(
    (field) => (field ?? "").toLowerCase().includes(needle),
  );
}

/** The batches of the report, in the server's order: by status, period and free text. */
export function selectBatches(batches: readonly Batch[], filter: BatchReportFilter): Batch[] {
  const needle = filter.search.trim().toLowerCase();
  return batches.filter(
    (batch) =>
      (filter.status === ALL_STATUSES || statusLabel(batch.status) === filter.status) &&
      (!filter.dateFrom || receivedDay(batch) >= filter.dateFrom) &&
      (!filter.dateTo || receivedDay(batch) <= filter.dateTo) &&
      (needle === "" || matchesSearch(batch, needle)),
  );
}

export interface BatchReportTotals {
  batches: number;
  /** Sum of the selected batches' tons, with two decimals. */
  volumeTons: string;
  /** All operations on the server, whatever the selection. */
  operations: number;
}

export function batchReportTotals(
  selection: readonly Batch[],
  summary: Partial<DashboardSummary> | undefined,
): BatchReportTotals {
  const volume = selection.reduce((sum, batch) => sum + (batch.volume_tons ?? 0), 0);
  return {
    batches: selection.length,
    volumeTons: volume.toFixed(2),
    operations: summary?.operations_count ?? 0,
  };
}

/** A batch's tons with three decimals; empty when the server gave none. */
export function tonsText(tons: number | null | undefined): string {
  return typeof tons === "number" ? tons.toFixed(3) : "";
}

export const BATCH_REPORT_BASE_NAME = "ordavin-otchet";

export const BATCH_REPORT_HEADERS = [
  "Код",
  "Название",
  "ФККО",
  "Класс",
  "Статус",
  "Дата",
  "Объём т",
  "Подразделение",
] as const;

/** One export row per selected batch, in the table's order. */
export function batchReportRows(selection: readonly Batch[]): string[][] {
  return selection.map((batch) => [
    batch.code ?? "",
    batch.name ?? "",
    batch.fkko_code ?? "",
    hazardClassNumeral(batch.hazard_class),
    statusLabel(batch.status),
    formatDayMonthYear(batch.received_at),
    tonsText(batch.volume_tons),
    batch.source_department ?? "",
  ]);
}

/** Filed as the batch register under today's UTC date, with the period when one is set. */
export function batchReportOptions(
  filter: BatchReportFilter,
  now: Date = new Date(),
): ExportOptions {
  return {
    batchesReport: true,
    title: `Реестр партий Ordavin ${utcDateText(now)}`,
    ...(filter.dateFrom ? { dateFrom: filter.dateFrom } : {}),
    ...(filter.dateTo ? { dateTo: filter.dateTo } : {}),
    uploadToServer: true,
  };
}
