import type { ApiResponse } from "../foundation/server/apiResponse";
import type {
  Batch,
  ClassificationHistoryEntry,
  Department,
  Operation,
  Organization,
} from "../foundation/server/serverTypes";
import { FakeHost, json } from "./fakeHost";

/** A route the tests can make fail with a server error, as "METHOD path-pattern". */
export type FailingRoute =
  | "GET batches"
  | "POST batches"
  | "GET departments"
  | "GET organizations"
  | "GET balance"
  | "GET operations"
  | "POST operations"
  | "GET history";

/**
 * A host in front of a small in-memory accounting server for the batch screens: batches with
 * their balances, operations and classification history, and the local file commands, each
 * answering like the real one unless a test replaces it with `host.on`.
 */
export class FakeBatchServer {
  readonly host = new FakeHost();
  batches: Batch[] = [];
  departments: Department[] = [];
  organizations: Organization[] = [];
  history = new Map<number, ClassificationHistoryEntry[]>();
  operations: (Operation & { batch_id: number })[] = [];
  readonly failing = new Set<FailingRoute>();
  private nextId = 100;

  constructor() {
    this.host.onApi((method, path, body) => this.answer(method, path, body));
    this.host
      .on("open_file_dialog", () => null)
      .on("store_batch_document", (args) => `/store/${String(args.batchCode)}/copy.pdf`)
      .on("save_document_bytes", (args) => `/documents/acts/${String(args.filename)}`)
      .on("api_upload_document", () => json(201, { id: 1 }))
      .on("api_download_document", (args) => `/downloads/${String(args.fileName ?? "doc")}`)
      .on("open_document", () => null);
  }

  private fails(route: FailingRoute): boolean {
    return this.failing.has(route);
  }

  private answer(method: string, path: string, body: unknown): ApiResponse {
    const fields = (typeof body === "string" ? JSON.parse(body) : body) as Record<string, unknown>;
    const [base, query] = path.split("?");
    const balance = /^accounting\/batches\/(\d+)\/balance$/u.exec(base);
    const history = /^accounting\/batches\/(\d+)\/classification-history$/u.exec(base);
    const route = `${method} ${base}`;
    if (route === "GET accounting/batches") return this.read("GET batches", this.batches);
    if (route === "POST accounting/batches") return this.create(fields);
    if (route === "GET core/departments") return this.read("GET departments", this.departments);
    if (route === "GET core/organizations") {
      return this.read("GET organizations", this.organizations);
    }
    if (route === "GET accounting/operations") {
      const batchId = Number(new URLSearchParams(query).get("batch_id"));
      const list = this.operations.filter((operation) => operation.batch_id === batchId);
      return this.read("GET operations", list);
    }
    if (route === "POST accounting/operations") return this.post(fields);
    if (method === "GET" && balance) return this.balance(Number(balance[1]));
    if (method === "GET" && history) {
      return this.read("GET history", this.history.get(Number(history[1])) ?? []);
    }
    return json(404, { detail: `Нет маршрута ${route}` });
  }

  private read(route: FailingRoute, value: unknown): ApiResponse {
    return this.fails(route) ? json(500, { detail: "Сбой сервера" }) : json(200, value);
  }

  private create(fields: Record<string, unknown>): ApiResponse {
    if (this.fails("POST batches")) return json(409, { detail: "Партия с таким кодом уже есть" });
    const batch = {
      ...fields,
      id: this.nextId++,
      status: "accepted",
      received_at: "2026-12-14T09:00:00",
      remaining_tons: fields.volume_tons,
      documents: [],
    } as unknown as Batch;
    this.batches.push(batch);
    return json(201, batch);
  }

  batch(id: number): Batch {
    const found = this.batches.find((batch) => batch.id === id);
    if (!found) throw new Error(`no batch ${id}`);
    return found;
  }

  private balance(id: number): ApiResponse {
    if (this.fails("GET balance")) return json(500, { detail: "Сбой сервера" });
    const batch = this.batch(id);
    return json(200, {
      batch_id: id,
      batch_code: batch.code,
      received_tons: batch.volume_tons ?? 0,
      processed_tons: batch.processed_tons ?? 0,
      disposed_tons: batch.disposed_tons ?? 0,
      remaining_tons: batch.remaining_tons ?? 0,
    });
  }

  private post(fields: Record<string, unknown>): ApiResponse {
    if (this.fails("POST operations")) return json(500, { detail: "Сбой сервера" });
    const batch = this.batch(Number(fields.batch_id));
    const quantity = Number(fields.quantity_tons);
    const remaining = batch.remaining_tons ?? 0;
    if (quantity > remaining) {
      return json(400, { detail: `Недостаточно остатка: ${remaining.toFixed(3)} т` });
    }
    batch.remaining_tons = remaining - quantity;
    batch.processed_tons = (batch.processed_tons ?? 0) + quantity;
    this.operations.push({
      id: this.nextId++,
      batch_id: batch.id,
      operation_at: "2026-12-14T10:15:00",
      operation_type: String(fields.operation_type),
      quantity_tons: quantity,
    });
    return json(201, { id: this.nextId });
  }

  /** The `api_request` calls made with one method to a path that starts with the given text. */
  requests(method: string, pathStart: string) {
    return this.host
      .callsOf("api_request")
      .filter(
        (call) => call.args.method === method && String(call.args.path).startsWith(pathStart),
      );
  }
}
