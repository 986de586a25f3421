/** Words and badges for the server's codes, shared by every screen. */

/** What a table or card shows for a value that is absent. */
export const DASH = "—";

export const STATUS_CODES = [
  "accepted",
  "classified",
  "confirmed",
  "processing",
  "completed",
  "registered",
  "verified",
  "rejected",
] as const;

export type StatusCode = (typeof STATUS_CODES)[number];

const STATUSES: Record<StatusCode, { label: string; badge: string }> = {
  accepted: { label: "Принят", badge: "badge badge-accepted" },
  classified: { label: "Классифицирован", badge: "badge badge-classified" },
  confirmed: { label: "Подтверждён", badge: "badge badge-classified" },
  processing: { label: "В обработке", badge: "badge badge-classified" },
  completed: { label: "Завершён", badge: "badge badge-completed" },
  registered: { label: "Зарегистрирован", badge: "badge badge-default" },
  verified: { label: "Проверен", badge: "badge badge-completed" },
  rejected: { label: "Отклонён", badge: "badge badge-rejected" },
};

/** An empty, blank or absent text is shown as a dash. */
export function orDash(text: string | null | undefined): string {
  return text && text.trim() !== "" ? text : DASH;
}

/** A number with a fixed count of decimals; anything else, or a non-finite number, as `absent`. */
export function fixedOrDash(
  value: number | null | undefined,
  digits: number,
  absent: string = DASH,
): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(digits) : absent;
}

function lookup<T>(table: Record<string, T>, key: string): T | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

function knownStatus(code: string | null | undefined) {
  return code ? lookup(STATUSES, code.toLowerCase()) : undefined;
}

export function statusLabel(code: string | null | undefined): string {
  if (!code) return DASH;
  return knownStatus(code)?.label ?? code;
}

export function statusBadgeClass(code: string | null | undefined): string {
  return knownStatus(code)?.badge ?? "badge badge-default";
}

export const STATUS_FILTER_OPTIONS: readonly string[] = [
  "Все",
  ...STATUS_CODES.map((code) => STATUSES[code].label),
];

const NUMERALS = ["I", "II", "III", "IV", "V"];
const HAZARD_TEXTS = [
  "I — чрезвычайно опасные",
  "II — высокоопасные",
  "III — умеренно опасные",
  "IV — малоопасные",
  "V — практически неопасные",
];

function hazardIndex(value: unknown): number | undefined {
  return typeof value === "number" && Number.isInteger(value) && value >= 1 && value <= 5
    ? value - 1
    : undefined;
}

function hazardWording(value: unknown, table: readonly string[]): string {
  if (value === undefined || value === null) return DASH;
  const index = hazardIndex(value);
  return index === undefined ? String(value) : table[index];
}

export function hazardClassNumeral(value: unknown): string {
  return hazardWording(value, NUMERALS);
}

export function hazardClassText(value: unknown): string {
  return hazardWording(value, HAZARD_TEXTS);
}

const CRITERIA: Record<string, string> = {
  ф: "по ФККО-2002 (2003)",
  р: "расчётный метод (критерий 1)",
  э: "экспериментальный метод (критерий 2)",
  з: "по загрязняющим веществам",
};

const CLAUSE_17_TEXT =
  "расчётный метод (критерий 1), IV класс при отсутствии подтверждения V класса (п. 17 Приказа № 536)";

/** The words for a catalog record's criterion letters, e.g. "р, э". */
export function criterionText(text: string | null | undefined): string {
  if (text === undefined || text === null || text.trim() === "" || text === DASH) return DASH;
  const code = text.trim().toLowerCase();
  if (code.includes("р, п")) return CLAUSE_17_TEXT;
  const parts = code
    .split(/[,;]\s*/u)
    .map((part) => part.trim())
    .filter((part) => part !== "");
  if (parts.length === 0) return text;
  return parts.map((part) => lookup(CRITERIA, part) ?? part).join("; ");
}

const OPERATION_TYPES: Record<string, string> = {
  processing: "Переработка",
  disposal: "Утилизация",
  export: "Вывоз",
  transfer: "Передача",
  receipt: "Поступление",
  classify: "Классификация",
  reject: "Отклонение",
};

export function operationTypeLabel(code: string | null | undefined): string {
  if (code === undefined || code === null) return DASH;
  return lookup(OPERATION_TYPES, code) ?? code;
}

const ROLES: Record<string, string> = {
  operator: "Оператор",
  chief: "Начальник службы",
  ecologist: "Эколог",
  admin: "Администратор",
};

/** The label of a role as the header shows it; an unknown role as written, an empty one as "". */
export function roleLabel(role: string): string {
  return lookup(ROLES, role.trim().toLowerCase()) ?? role.trim();
}

const UNITS: Record<string, string> = { t: "т", kg: "кг", m3: "м³", l: "л" };
const UNIT_CHOICES: Record<string, string> = { тонн: "t", кг: "kg", "м³": "m3", л: "l" };

export function unitLabel(code: string | null | undefined): string {
  if (code === undefined || code === null) return "т";
  return lookup(UNITS, code) ?? code;
}

/** The unit code for a choice of the registration form ("тонн", "кг", "м³", "л"). */
export function unitCodeFromLabel(label: string): string {
  return lookup(UNIT_CHOICES, label) ?? "t";
}

export type DeadlineKind = "unknown" | "overdue" | "warning" | "ok";

export interface DeadlineAlert {
  kind: DeadlineKind;
  text: string;
}

const HOUR_MS = 3600000;
const WARNING_HOURS = 6;
const ISO_DATE = /^\d{4}-\d{2}-\d{2}(?:$|[T ])/u;

/** How much of a batch's storage time is left, from its receipt time and allowed hours. */
export function storageDeadlineAlert(
  receivedAt: string | null | undefined,
  storageDeadlineHours: number | null | undefined,
  now: number = Date.now(),
): DeadlineAlert {
  if (!receivedAt || typeof storageDeadlineHours !== "number") return { kind: "unknown", text: "" };
  // Only ISO 8601 texts are read, so that every web view reads a text the same way.
  const received = ISO_DATE.test(receivedAt) ? Date.parse(receivedAt) : Number.NaN;
  if (Number.isNaN(received) || !Number.isFinite(storageDeadlineHours)) {
    return { kind: "unknown", text: "" };
  }
  const remaining = (received + storageDeadlineHours * HOUR_MS - now) / HOUR_MS;
  if (remaining < 0) return { kind: "overdue", text: "Срок хранения истёк" };
  const hours = Math.ceil(remaining);
  if (remaining <= WARNING_HOURS) return { kind: "warning", text: `До срока: ${hours} ч` };
  return { kind: "ok", text: `Срок: ${hours} ч` };
}
