import { json, sentBytes } from "../fakeHost";
import {
  fail,
  failFields,
  savedPath,
  type Call,
  type CommandCall,
  type CommandRoute,
  type FieldError,
  type Route,
} from "./routing";
import { HOUR_MS, isoLocalTime, nextId, type ReportRecord } from "./store";

const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/u;

/** One stored report, filed a day ago. */
export function seedReports(now: number): ReportRecord[] {
  return [
    {
      id: 1,
      title: "Журнал движения отходов за февраль",
      file_name: "Журнал движения отходов.xlsx",
      report_type: "waste_movement",
      size: 2048,
      created_at: isoLocalTime(now - 24 * HOUR_MS),
      date_from: "2026-02-01",
      date_to: "2026-02-28",
    },
  ];
}

/** The counts of the overview: batches waiting for a decision, overdue ones, operations. */
function dashboard({ store, now }: Call) {
  const overdue = store.batches.filter(
    (batch) =>
      batch.status !== "completed" &&
      batch.status !== "rejected" &&
      batch.received_ms + batch.storage_deadline_hours * HOUR_MS < now,
  );
  return json(200, {
    pending_classification_count: store.batches.filter((batch) => batch.status === "accepted")
      .length,
    overdue_storage_count: overdue.length,
    operations_count: store.operations.length,
    batches_count: store.batches.length,
  });
}

function listReports({ store }: Call) {
  return json(
    200,
    [...store.reports].sort((a, b) => b.id - a.id),
  );
}

function optionalText(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function upload({ store, args, now }: CommandCall) {
  const errors: FieldError[] = [];
  const reportType = optionalText(args.reportType);
  if (reportType === null) {
    errors.push({ field: "report_type", msg: "Тип отчёта: обязательное поле", type: "missing" });
  }
  const dateFrom = optionalText(args.dateFrom);
  const dateTo = optionalText(args.dateTo);
  for (const [key, value] of [
    ["date_from", dateFrom],
    ["date_to", dateTo],
  ] as const) {
    if (value !== null && !ISO_DATE.test(value)) {
      errors.push({ field: key, msg: `${key}: ожидается дата ГГГГ-ММ-ДД`, type: "date_type" });
    }
  }
  if (errors.length > 0) return failFields(errors);
  const fileName = String(args.fileName);
  const report: ReportRecord = {
    id: nextId(store.reports),
    // A report without a title is listed under its file name.
    title: optionalText(args.title) ?? fileName,
    file_name: fileName,
    report_type: reportType!,
    size: sentBytes(args.bytes).length,
    created_at: isoLocalTime(now),
    date_from: dateFrom,
    date_to: dateTo,
  };
  store.reports.push(report);
  return json(201, report);
}

function download({ store, args }: CommandCall) {
  if (!store.reports.some((report) => report.id === args.reportId)) {
    return fail(404, "Отчёт не найден");
  }
  return savedPath("reports", args.fileName, `report_${String(args.reportId)}.bin`);
}

export const REPORT_ROUTES: Route[] = [
  { method: "GET", path: /^reporting\/dashboard$/u, right: "read", answer: dashboard },
  { method: "GET", path: /^reporting\/reports$/u, right: "reports", answer: listReports },
];

export const REPORT_COMMANDS: CommandRoute[] = [
  { command: "api_upload_report", right: "reports", kind: "upload", answer: upload },
  { command: "api_download_report", right: "reports", kind: "download", answer: download },
];
