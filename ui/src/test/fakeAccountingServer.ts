import type { ApiResponse } from "../foundation/server/apiResponse";
import { authenticate, AUTH_ROUTES, hasRight, seedUsers } from "./accountingServer/auth";
import { BATCH_ROUTES, seedBatches } from "./accountingServer/batches";
import { CLASSIFICATION_ROUTES, seedDecisions } from "./accountingServer/classification";
import { DOCUMENT_COMMANDS, seedDocuments } from "./accountingServer/documents";
import { OPERATION_ROUTES, seedOperations } from "./accountingServer/operations";
import {
  REFERENCE_LIST_ROUTES,
  seedDepartments,
  seedOrganizations,
  seedWasteTypes,
} from "./accountingServer/referenceLists";
import { REPORT_COMMANDS, REPORT_ROUTES, seedReports } from "./accountingServer/reports";
import { fail, type CommandRoute, type Route } from "./accountingServer/routing";
import type { AccountingStore, UserRecord } from "./accountingServer/store";
import { FakeHost } from "./fakeHost";

export { TEST_PASSWORD, TEST_USERS, testUser, type TestRole } from "./accountingServer/auth";
export { TRANSFER_FOLDER } from "./accountingServer/routing";
export type { AccountingStore } from "./accountingServer/store";

const ROUTES: readonly Route[] = [
  ...AUTH_ROUTES,
  ...REFERENCE_LIST_ROUTES,
  ...BATCH_ROUTES,
  ...CLASSIFICATION_ROUTES,
  ...OPERATION_ROUTES,
  ...REPORT_ROUTES,
];

const COMMANDS: readonly CommandRoute[] = [...DOCUMENT_COMMANDS, ...REPORT_COMMANDS];

/** The seeded records, dated relative to `now`. */
export function seedStore(now: number): AccountingStore {
  return {
    users: seedUsers(),
    sessions: new Map(),
    departments: seedDepartments(),
    organizations: seedOrganizations(),
    wasteTypes: seedWasteTypes(),
    batches: seedBatches(now),
    documents: seedDocuments(now),
    decisions: seedDecisions(now),
    operations: seedOperations(now),
    reports: seedReports(now),
  };
}

function parseBody(body: unknown): unknown {
  if (typeof body !== "string") return undefined;
  try {
    return JSON.parse(body);
  } catch {
    return undefined;
  }
}

/**
 * A host whose `api_request` and file commands answer like the accounting server, over a small
 * seeded store kept in memory: what one call writes, the next call reads. While `up` is false
 * every call fails as the host does when the server cannot be reached.
 */
export class FakeAccountingServer {
  readonly host = new FakeHost();
  readonly store: AccountingStore;
  up = true;
  private token: string | null = null;

  constructor(now = Date.now()) {
    this.store = seedStore(now);
    this.host.on("set_api_token", (args) => {
      this.token = (args.token as string | null) ?? null;
      return null;
    });
    this.host.onApi((method, path, body) => this.request(method, path, body));
    for (const route of COMMANDS) {
      this.host.on(route.command, (args) => this.command(route, args));
    }
  }

  private reachable() {
    if (!this.up) throw new Error("Сеть недоступна: Couldn't connect to server");
  }

  /** The signed-in user with the right, or the server's failure. */
  private userWith(right: Route["right"]): UserRecord | ApiResponse | undefined {
    if (right === null) return undefined;
    const user = authenticate(this.store, this.token);
    if ("status" in user) return user;
    return hasRight(user, right) ? user : fail(403, "Недостаточно прав");
  }

  private request(method: string, target: string, body: unknown): ApiResponse {
    this.reachable();
    const [path, queryText = ""] = target.split("?", 2);
    for (const route of ROUTES) {
      const match = route.method === method ? route.path.exec(path) : null;
      if (!match) continue;
      const user = this.userWith(route.right);
      if (user && "status" in user) return user;
      return route.answer({
        store: this.store,
        user: user!,
        body: parseBody(body),
        params: match.slice(1).map(Number),
        query: new URLSearchParams(queryText),
        now: Date.now(),
      });
    }
    return fail(404, "Не найдено");
  }

  private command(route: CommandRoute, args: Record<string, unknown>) {
    this.reachable();
    const user = this.userWith(route.right)!;
    const answer =
      "status" in user ? user : route.answer({ store: this.store, user, args, now: Date.now() });
    if (route.kind === "download" && typeof answer !== "string") {
      throw new Error(`Ошибка загрузки (${answer.status}): ${answer.body}`);
    }
    return answer;
  }

  /** The `api_request` calls made for one path, query included. */
  requestsTo(path: string) {
    return this.host.callsOf("api_request").filter((call) => call.args.path === path);
  }

  get heldToken() {
    return this.token;
  }
}
