/** Records as the accounting server sends them, with the fields the interface reads. */

export interface BatchDocument {
  id: number;
  document_type: string;
  file_name: string;
}

export interface Batch {
  id: number;
  code: string;
  name: string;
  fkko_code?: string | null;
  hazard_class?: number | null;
  status?: string | null;
  volume?: number | null;
  volume_unit?: string | null;
  volume_tons?: number | null;
  processed_tons?: number | null;
  disposed_tons?: number | null;
  remaining_tons?: number | null;
  received_at?: string | null;
  storage_deadline_hours?: number | null;
  source_department?: string | null;
  composition?: string | null;
  organization_id?: number | null;
  documents?: BatchDocument[];
}

/** The fields a batch list may be filtered by; the only filtered read asks for a status. */
export interface BatchFilter {
  status?: string;
  date_from?: string;
  date_to?: string;
  source_department?: string;
}

export interface NamedRecord {
  id: number;
  name: string;
}

export type Department = NamedRecord;
export type Organization = NamedRecord;

export interface CreatedBatch {
  id: number;
  code: string;
  composition?: string | null;
}

export interface ClassificationHistoryEntry {
  id: number;
  operation_type: string;
  operation_at: string;
  notes?: string | null;
  user_name?: string | null;
  old_hazard_class?: number | null;
  new_hazard_class?: number | null;
}

export interface BatchBalance {
  received_tons: number;
  processed_tons: number;
  disposed_tons: number;
  remaining_tons: number;
}

export interface Operation {
  id: number;
  operation_at: string;
  operation_type: string;
  quantity_tons: number;
}

export interface NewOperation {
  batch_id: number;
  operation_type: string;
  quantity_tons: number;
  organization_id?: number | null;
  notes?: string;
}

export interface ClassifyFields {
  hazard_class: number;
  classification_note?: string;
}

export interface RejectFields {
  reason: string;
}

export interface DashboardSummary {
  pending_classification_count: number;
  overdue_storage_count: number;
  operations_count: number;
}

export interface StoredReport {
  id: number;
  title: string;
  file_name: string;
  report_type: string;
  created_at: string;
}

/** One entry of the server's waste-type list; every field beyond these is kept as delivered. */
export interface WasteType {
  id?: unknown;
  code?: string | null;
  name?: string | null;
  fkko_code?: string | null;
  hazard_class?: number | null;
  registration_allowed?: boolean;
  [field: string]: unknown;
}

export interface WasteTypePage {
  items: WasteType[];
  total?: number;
}

export interface LoginAnswer {
  access_token?: unknown;
  role?: unknown;
  full_name?: unknown;
  [field: string]: unknown;
}

export interface CurrentUser {
  role?: unknown;
  full_name?: unknown;
  [field: string]: unknown;
}

/** A built report to file on the server. */
export interface ReportUpload {
  fileName: string;
  bytes: Uint8Array | readonly number[];
  reportType: string;
  title: string;
  dateFrom?: string | null;
  dateTo?: string | null;
}
