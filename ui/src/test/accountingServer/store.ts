/** The in-memory records of the fake accounting server, in the server's own units (grams). */

export interface UserRecord {
  id: number;
  email: string;
  password: string;
  full_name: string;
  role: string;
}

export interface NamedRecord {
  id: number;
  name: string;
}

export interface WasteTypeRecord {
  id: number;
  code: string;
  name: string;
  fkko_code: string;
  hazard_class: number | null;
  aggregate_state: string | null;
  registration_allowed: boolean;
}

export interface BatchRecord {
  id: number;
  code: string;
  name: string;
  fkko_code: string;
  hazard_class: number | null;
  status: string;
  volume: number;
  volume_unit: string;
  received_grams: number;
  processed_grams: number;
  disposed_grams: number;
  remaining_grams: number;
  received_at: string;
  received_ms: number;
  storage_deadline_hours: number;
  source_department: string | null;
  composition: string | null;
  organization_id: number | null;
}

export interface DocumentRecord {
  id: number;
  batch_id: number;
  document_type: string;
  file_name: string;
  size: number;
  created_at: string;
}

export interface DecisionRecord {
  id: number;
  batch_id: number;
  operation_type: "classify" | "reject";
  operation_at: string;
  notes: string;
  user_name: string;
  old_hazard_class: number | null;
  new_hazard_class: number | null;
}

export interface OperationRecord {
  id: number;
  batch_id: number;
  operation_type: string;
  quantity_grams: number;
  organization_id: number;
  notes: string;
  operation_at: string;
  user_id: number;
}

export interface ReportRecord {
  id: number;
  title: string;
  file_name: string;
  report_type: string;
  size: number;
  created_at: string;
  date_from: string | null;
  date_to: string | null;
}

export interface AccountingStore {
  users: UserRecord[];
  sessions: Map<string, number>;
  departments: NamedRecord[];
  organizations: NamedRecord[];
  wasteTypes: WasteTypeRecord[];
  batches: BatchRecord[];
  documents: DocumentRecord[];
  decisions: DecisionRecord[];
  operations: OperationRecord[];
  reports: ReportRecord[];
}

export const HOUR_MS = 3_600_000;
const GRAMS_PER_TON = 1_000_000;
const MAX_GRAMS = 9e15;

export function gramsToTons(grams: number): number {
  return grams / GRAMS_PER_TON;
}

/** Whole grams of a positive tonnage the server can hold, or undefined. */
export function tonsToGrams(tons: number): number | undefined {
  const grams = Math.round(tons * GRAMS_PER_TON);
  return Number.isFinite(grams) && grams > 0 && grams < MAX_GRAMS ? grams : undefined;
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

/** Local time with its offset, as the server writes it: 2026-03-01T09:30:00+05:00. */
export function isoLocalTime(ms: number): string {
  const at = new Date(ms);
  const date = `${at.getFullYear()}-${twoDigits(at.getMonth() + 1)}-${twoDigits(at.getDate())}`;
  const time = `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}:${twoDigits(at.getSeconds())}`;
  const offset = -at.getTimezoneOffset();
  const magnitude = Math.abs(offset);
  const zone = `${offset < 0 ? "-" : "+"}${twoDigits(Math.floor(magnitude / 60))}:${twoDigits(magnitude % 60)}`;
  return `${date}T${time}${zone}`;
}

/** The next id of a table: one more than the largest so far. */
export function nextId(records: readonly { id: number }[]): number {
  return records.reduce((largest, record) => Math.max(largest, record.id), 0) + 1;
}
