import { fetchBatches, fetchClassificationHistory } from "../foundation/server/serverFacade";
import type { Batch, ClassificationHistoryEntry } from "../foundation/server/serverTypes";
import { hazardClassNumeral, operationTypeLabel } from "../foundation/vocabulary";

/** One decision of the log, in the words the table shows. */
export interface ClassificationLogRow {
  batchCode: string;
  batchName: string;
  operationAt: string;
  operationType: string;
  notes: string;
  userName: string;
  oldClass: string;
  newClass: string;
}

/**
 * The statuses of batches on which a decision has been recorded: every status a classified
 * batch can move on to, and "rejected", whose history holds the rejection and its reason.
 */
export const STATUSES_WITH_HISTORY: readonly string[] = [
  "classified",
  "processing",
  "completed",
  "confirmed",
  "rejected",
];

/** The most history requests in flight at one time. */
export const HISTORY_GROUP_SIZE = 16;

/**
 * Runs the request for every item, a group at a time: the requests of one group start together
 * and the next group starts when all of them have ended. The results keep the list's order; a
 * failed request fails the whole run once its group has ended.
 */
export async function mapInGroups<T, R>(
  items: readonly T[],
  request: (item: T) => Promise<R>,
  groupSize = HISTORY_GROUP_SIZE,
): Promise<R[]> {
  const size = Math.max(1, Math.floor(groupSize));
  const results: R[] = [];
  for (let start = 0; start < items.length; start += size) {
    const settled = await Promise.allSettled(items.slice(start, start + size).map(request));
    for (const outcome of settled) {
      if (outcome.status === "rejected") throw outcome.reason;
      results.push(outcome.value);
    }
  }
  return results;
}

function text(value: string | null | undefined): string {
  return value ?? "";
}

export function logRowOf(batch: Batch, entry: ClassificationHistoryEntry): ClassificationLogRow {
  return {
    batchCode: text(batch.code),
    batchName: text(batch.name),
    operationAt: text(entry.operation_at),
    operationType: operationTypeLabel(entry.operation_type),
    notes: text(entry.notes),
    userName: text(entry.user_name),
    oldClass: hazardClassNumeral(entry.old_hazard_class),
    newClass: hazardClassNumeral(entry.new_hazard_class),
  };
}

/** Newest first by the date text; equal dates keep their order and rows without one come last. */
function newestFirst(a: ClassificationLogRow, b: ClassificationLogRow): number {
  if (a.operationAt === b.operationAt) return 0;
  if (a.operationAt === "") return 1;
  if (b.operationAt === "") return -1;
  return a.operationAt < b.operationAt ? 1 : -1;
}

async function historyOrNothing(batch: Batch): Promise<ClassificationHistoryEntry[]> {
  try {
    const entries = await fetchClassificationHistory(batch.id);
    return Array.isArray(entries) ? entries : [];
  } catch {
    return [];
  }
}

/**
 * Every recorded decision across the batches, newest first. The server keeps the history per
 * batch, so it is gathered batch by batch, at most sixteen requests at a time; a batch whose
 * history cannot be read gives no rows.
 */
export async function collectClassificationLog(): Promise<ClassificationLogRow[]> {
  const batches = await fetchBatches();
  const withHistory = batches.filter((batch) => STATUSES_WITH_HISTORY.includes(batch.status ?? ""));
  const histories = await mapInGroups(withHistory, historyOrNothing);
  const rows = withHistory.flatMap((batch, index) =>
    histories[index].map((entry) => logRowOf(batch, entry)),
  );
  return rows.sort(newestFirst);
}

/** The rows whose batch code, name, note or user name contain the trimmed query, in any case. */
export function searchLog(
  rows: readonly ClassificationLogRow[],
  query: string,
): ClassificationLogRow[] {
  const needle = query.trim().toLowerCase();
  if (needle === "") return [...rows];
  return rows.filter((row) =>
    [row.batchCode, row.batchName, row.notes, row.userName].some((field) =>
      field.toLowerCase().includes(needle),
    ),
  );
}

export const LOG_EXPORT_BASE_NAME = "ordavin-zhurnal";

export const LOG_EXPORT_HEADERS = [
  "Партия",
  "Название",
  "Дата",
  "Тип",
  "Было",
  "Стало",
  "Примечание",
  "Пользователь",
] as const;

/** The exported table: the full date text, not cut to the minute as on screen. */
export function logExportRows(rows: readonly ClassificationLogRow[]): string[][] {
  return rows.map((row) => [
    row.batchCode,
    row.batchName,
    row.operationAt,
    row.operationType,
    row.oldClass,
    row.newClass,
    row.notes,
    row.userName,
  ]);
}

/** The report title: the log and today's date in UTC. */
export function logExportTitle(now: Date = new Date()): string {
  return `Журнал классификации ${now.toISOString().slice(0, 10)}`;
}
