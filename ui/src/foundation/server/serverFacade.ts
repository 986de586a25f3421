import { ApiError, BodyParseError, serverErrorText } from "./apiError";
import type { ApiResponse } from "./apiResponse";
import { byteArgument, invokeCommand } from "./invokeCommand";
import { isUnreachableFailure, serverCommand } from "./reachability";
import { cachedRead, clearRequestCache, invalidateCache } from "./requestCache";
import type {
  Batch,
  BatchBalance,
  BatchFilter,
  ClassificationHistoryEntry,
  ClassifyFields,
  CreatedBatch,
  CurrentUser,
  DashboardSummary,
  Department,
  LoginAnswer,
  NewOperation,
  Operation,
  Organization,
  RejectFields,
  ReportUpload,
  StoredReport,
  WasteType,
  WasteTypePage,
} from "./serverTypes";

export type HttpMethod = "GET" | "POST" | "PATCH";

const WASTE_TYPE_PAGE_SIZE = 500;

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function parseBody(body: string): unknown {
  try {
    return JSON.parse(body);
  } catch (failure) {
    throw new BodyParseError(failure instanceof Error ? failure.message : String(failure));
  }
}

/** Judges a host reply: a failed status becomes an `ApiError`, a success its parsed body. */
function answerOf(response: ApiResponse): unknown {
  if (!response.ok) {
    throw new ApiError(serverErrorText(response.body, response.status), response.status);
  }
  return response.body === "" ? {} : parseBody(response.body);
}

function sendJson(method: HttpMethod, path: string, body?: object | null): Promise<ApiResponse> {
  return invokeCommand<ApiResponse>("api_request", {
    method,
    path,
    body: body == null ? null : JSON.stringify(body),
    idempotencyKey: null,
  });
}

/**
 * One JSON call to the server through the host; a body record's absent keys are left out. What
 * it shows about reaching the server is reported to the connection line.
 */
export async function callApi<T = unknown>(
  method: HttpMethod,
  path: string,
  body?: object | null,
): Promise<T> {
  const response = await serverCommand(
    () => sendJson(method, path, body),
    (answer) => answer.ok,
  );
  return answerOf(response) as T;
}

/** Hands the session token to the host; null makes the host forget it. */
export async function setApiToken(token: string | null): Promise<void> {
  await invokeCommand("set_api_token", { token });
}

/**
 * Ends the session on the server, so that its token is refused from now on. Best effort: the
 * user is leaving either way, and an unreachable server lets the token lapse on its own; so
 * the outcome is not reported to the connection line either.
 */
export async function requestLogout(): Promise<void> {
  try {
    await sendJson("POST", "auth/logout");
  } catch {
    // Nothing to tell the user: the local session ends all the same.
  }
}

/** The server's health; its outcome is the connection check's own, so it reports nothing. */
export async function checkHealth(): Promise<unknown> {
  return answerOf(await sendJson("GET", "core/health"));
}

/** Whether a failed call says nothing about the credentials: no server, or a server fault. */
export function isServerFailure(failure: unknown): boolean {
  return isUnreachableFailure(failure) || (failure instanceof ApiError && failure.status >= 500);
}

/**
 * Signs in. A refusal, or any other failure, gives undefined and no token is handed over; but
 * a server that cannot be reached or answers with a server error (5xx) rejects with that
 * failure, so that the user is not told the password is wrong.
 */
export async function requestLogin(
  login: string,
  password: string,
): Promise<LoginAnswer | undefined> {
  try {
    const answer = await callApi<unknown>("POST", "auth/login", { email: login, password });
    if (!isRecord(answer)) return undefined;
    const token = answer.access_token;
    if (typeof token === "string" && token !== "") await setApiToken(token);
    return answer;
  } catch (failure) {
    if (isServerFailure(failure)) throw failure;
    return undefined;
  }
}

export async function fetchCurrentUser(): Promise<CurrentUser | undefined> {
  try {
    const user = await callApi<unknown>("GET", "auth/user");
    return isRecord(user) ? user : undefined;
  } catch {
    return undefined;
  }
}

function wasteTypePageOf(answer: unknown): WasteTypePage {
  if (Array.isArray(answer)) return { items: answer as WasteType[], total: answer.length };
  if (isRecord(answer) && Array.isArray(answer.items)) {
    const total = typeof answer.total === "number" ? answer.total : undefined;
    return { items: answer.items as WasteType[], total };
  }
  return { items: [] };
}

export async function fetchWasteTypesPage(
  page = 1,
  pageSize = WASTE_TYPE_PAGE_SIZE,
): Promise<WasteTypePage> {
  const answer = await callApi("GET", `core/waste-types?page=${page}&page_size=${pageSize}`);
  return wasteTypePageOf(answer);
}

/** Every waste type, page after page, one request at a time. */
export async function fetchAllWasteTypes(): Promise<WasteType[]> {
  const first = await fetchWasteTypesPage(1, WASTE_TYPE_PAGE_SIZE);
  const total = first.total ?? first.items.length;
  const pageCount = Math.ceil(total / WASTE_TYPE_PAGE_SIZE);
  const items = [...first.items];
  for (let page = 2; page <= pageCount; page += 1) {
    const next = await fetchWasteTypesPage(page, WASTE_TYPE_PAGE_SIZE);
    items.push(...next.items);
  }
  return items;
}

export function fetchDepartments(): Promise<Department[]> {
  return cachedRead("departments", () => callApi<Department[]>("GET", "core/departments"));
}

export function fetchOrganizations(): Promise<Organization[]> {
  return cachedRead("organizations", () => callApi<Organization[]>("GET", "core/organizations"));
}

const FILTER_KEYS = ["status", "date_from", "date_to", "source_department"] as const;

/** The batch list path with the filter's non-empty fields as a query, in a fixed order. */
export function batchesPath(filter?: BatchFilter): string {
  const parts = FILTER_KEYS.flatMap((key) => {
    const value = filter?.[key];
    return value ? [`${key}=${encodeURIComponent(value)}`] : [];
  });
  return parts.length === 0 ? "accounting/batches" : `accounting/batches?${parts.join("&")}`;
}

export function batchesCacheKey(filter?: BatchFilter): string {
  return `batches:${filter ? JSON.stringify(filter) : "{}"}`;
}

export function fetchBatches(filter?: BatchFilter): Promise<Batch[]> {
  return cachedRead(batchesCacheKey(filter), () => callApi<Batch[]>("GET", batchesPath(filter)));
}

export async function createBatch(fields: object): Promise<CreatedBatch> {
  const created = await callApi<CreatedBatch>("POST", "accounting/batches", fields);
  invalidateCache("batches:");
  return created;
}

export async function classifyBatch(id: number, fields: ClassifyFields): Promise<unknown> {
  const answer = await callApi("PATCH", `accounting/batches/${id}/classify`, fields);
  invalidateCache("batches:");
  invalidateCache(`class-history:${id}`);
  return answer;
}

export async function rejectBatch(id: number, fields: RejectFields): Promise<unknown> {
  const answer = await callApi("PATCH", `accounting/batches/${id}/reject`, fields);
  invalidateCache("batches:");
  invalidateCache(`class-history:${id}`);
  return answer;
}

export function fetchClassificationHistory(id: number): Promise<ClassificationHistoryEntry[]> {
  return cachedRead(`class-history:${id}`, () =>
    callApi<ClassificationHistoryEntry[]>("GET", `accounting/batches/${id}/classification-history`),
  );
}

export function fetchBatchBalance(id: number): Promise<BatchBalance> {
  return cachedRead(`balance:${id}`, () =>
    callApi<BatchBalance>("GET", `accounting/batches/${id}/balance`),
  );
}

export async function createOperation(fields: NewOperation): Promise<unknown> {
  const answer = await callApi("POST", "accounting/operations", fields);
  invalidateCache("batches:");
  invalidateCache(`balance:${fields.batch_id}`);
  invalidateCache("operations:");
  return answer;
}

export function fetchOperations(batchId?: number | null): Promise<Operation[]> {
  const given = batchId !== undefined && batchId !== null;
  const path = given ? `accounting/operations?batch_id=${batchId}` : "accounting/operations";
  return cachedRead(`operations:${given ? batchId : "all"}:`, () =>
    callApi<Operation[]>("GET", path),
  );
}

export function fetchDashboard(): Promise<DashboardSummary> {
  return cachedRead("reporting:dashboard", () =>
    callApi<DashboardSummary>("GET", "reporting/dashboard"),
  );
}

function storedReportsOf(answer: unknown): StoredReport[] {
  if (Array.isArray(answer)) return answer as StoredReport[];
  if (isRecord(answer) && Array.isArray(answer.items)) return answer.items as StoredReport[];
  return [];
}

export function fetchStoredReports(): Promise<StoredReport[]> {
  return cachedRead("stored-reports", async () =>
    storedReportsOf(await callApi("GET", "reporting/reports")),
  );
}

export async function uploadBatchDocument(
  batchId: number,
  filePath: string,
  documentType: string,
): Promise<void> {
  const response = await serverCommand(
    () => invokeCommand<ApiResponse>("api_upload_document", { batchId, filePath, documentType }),
    (answer) => answer.ok,
  );
  if (!response.ok) {
    throw new ApiError(serverErrorText(response.body, response.status), response.status);
  }
}

/** Fetches a batch document into the downloads folder; the result is its local path. */
export function downloadBatchDocument(
  batchId: number,
  docId: number,
  fileName?: string | null,
): Promise<string> {
  return serverCommand(() =>
    invokeCommand<string>("api_download_document", {
      batchId,
      docId,
      fileName: fileName ?? null,
    }),
  );
}

/** Files a built report on the server; the result is the answer (its `id`), if any. */
export async function uploadReport(report: ReportUpload): Promise<unknown> {
  const response = await serverCommand(
    () =>
      invokeCommand<ApiResponse>("api_upload_report", {
        fileName: report.fileName,
        bytes: byteArgument(report.bytes),
        reportType: report.reportType,
        title: report.title,
        dateFrom: report.dateFrom ?? null,
        dateTo: report.dateTo ?? null,
        idempotencyKey: null,
      }),
    (answer) => answer.ok,
  );
  if (!response.ok) {
    throw new ApiError(serverErrorText(response.body, response.status), response.status);
  }
  invalidateCache("stored-reports");
  return response.body === "" ? undefined : parseBody(response.body);
}

export function downloadReport(reportId: number, fileName?: string | null): Promise<string> {
  return serverCommand(() =>
    invokeCommand<string>("api_download_report", { reportId, fileName: fileName ?? null }),
  );
}

/** Starts the four reads most screens need, so they are cached or in flight; never fails. */
export function prefetchCommonData(): void {
  const ignore = () => undefined;
  fetchBatches().catch(ignore);
  fetchDepartments().catch(ignore);
  fetchOrganizations().catch(ignore);
  fetchDashboard().catch(ignore);
}

export { clearRequestCache };

/** Every server call of the interface in one place. */
export const ServerFacade = {
  callApi,
  setApiToken,
  clearRequestCache,
  checkHealth,
  requestLogin,
  fetchCurrentUser,
  fetchWasteTypesPage,
  fetchAllWasteTypes,
  fetchDepartments,
  fetchOrganizations,
  fetchBatches,
  createBatch,
  classifyBatch,
  rejectBatch,
  fetchClassificationHistory,
  fetchBatchBalance,
  createOperation,
  fetchOperations,
  fetchDashboard,
  fetchStoredReports,
  uploadBatchDocument,
  downloadBatchDocument,
  uploadReport,
  downloadReport,
  prefetchCommonData,
} as const;
