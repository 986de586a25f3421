import { beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../test/deferred";
import { FakeHost, json } from "../../test/fakeHost";
import { ApiError, BodyParseError } from "./apiError";
import type { ApiResponse } from "./apiResponse";
import { CommandError } from "./invokeCommand";
import { onReachability } from "./reachability";
import { requestCache } from "./requestCache";
import {
  batchesCacheKey,
  callApi,
  checkHealth,
  classifyBatch,
  clearRequestCache,
  createBatch,
  createOperation,
  downloadReport,
  fetchAllWasteTypes,
  fetchBatches,
  fetchCurrentUser,
  fetchDashboard,
  fetchDepartments,
  fetchOperations,
  fetchStoredReports,
  fetchWasteTypesPage,
  prefetchCommonData,
  rejectBatch,
  requestLogin,
  uploadBatchDocument,
  uploadReport,
} from "./serverFacade";

beforeEach(() => clearRequestCache());

function apiPaths(host: FakeHost): string[] {
  return host.callsOf("api_request").map((call) => `${call.args.method} ${call.args.path}`);
}

describe("callApi", () => {
  it("sends method, path, the body as JSON without absent keys, and no idempotency key", async () => {
    const host = new FakeHost().onApi(() => json(201, { id: 5 }));
    const answer = await callApi("POST", "accounting/operations", {
      batch_id: 1,
      notes: undefined,
      organization_id: null,
    });
    expect(answer).toEqual({ id: 5 });
    expect(host.calls[0]).toEqual({
      command: "api_request",
      args: {
        method: "POST",
        path: "accounting/operations",
        body: '{"batch_id":1,"organization_id":null}',
        idempotencyKey: null,
      },
    });
  });

  it("sends a null body when there is none and takes an empty answer as an empty record", async () => {
    const host = new FakeHost().onApi(() => ({ ok: true, status: 204, body: "" }));
    await expect(callApi("GET", "core/health")).resolves.toEqual({});
    expect(host.calls[0].args.body).toBeNull();
  });

  it("raises an ApiError with the worded message and the status", async () => {
    new FakeHost().onApi(() => json(403, { detail: "Недостаточно прав" }));
    const failure = await callApi("GET", "reporting/dashboard").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ message: "Недостаточно прав", status: 403 });
  });

  it("passes a failed host command on unchanged, without rewording", async () => {
    new FakeHost().on("api_request", () => {
      throw new Error("Не удалось выполнить запрос: organization_id");
    });
    const failure = await callApi("GET", "core/health").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(CommandError);
    expect(failure).not.toBeInstanceOf(ApiError);
    expect((failure as Error).message).toBe("Не удалось выполнить запрос: organization_id");
  });

  it("fails with a parse failure on a success answer that is not JSON", async () => {
    new FakeHost().onApi(() => ({ ok: true, status: 200, body: "<html>ok</html>" }));
    await expect(callApi("GET", "core/health")).rejects.toBeInstanceOf(BodyParseError);
  });
});

describe("fetchBatches", () => {
  it.each([
    [undefined, "accounting/batches", "batches:{}"],
    [{}, "accounting/batches", "batches:{}"],
    [{ status: "accepted" }, "accounting/batches?status=accepted", 'batches:{"status":"accepted"}'],
    [
      { source_department: "Цех № 2 / литьё", status: "" },
      "accounting/batches?source_department=%D0%A6%D0%B5%D1%85%20%E2%84%96%202%20%2F%20%D0%BB%D0%B8%D1%82%D1%8C%D1%91",
      'batches:{"source_department":"Цех № 2 / литьё","status":""}',
    ],
    [
      {
        date_to: "2025-02-01",
        source_department: "A&B=(c)!*'~",
        date_from: "2025-01-01",
        status: "done",
      },
      "accounting/batches?status=done&date_from=2025-01-01&date_to=2025-02-01&source_department=A%26B%3D(c)!*'~",
      'batches:{"date_to":"2025-02-01","source_department":"A&B=(c)!*\'~","date_from":"2025-01-01","status":"done"}',
    ],
    [{ status: "", date_from: "" }, "accounting/batches", 'batches:{"status":"","date_from":""}'],
  ])("with the filter %j asks for %s under the key %s", async (filter, path, key) => {
    const host = new FakeHost().onApi(() => json(200, []));
    await fetchBatches(filter);
    expect(apiPaths(host)).toEqual([`GET ${path}`]);
    expect(batchesCacheKey(filter)).toBe(key);
    expect(requestCache.has(key)).toBe(true);
  });

  it("makes one request for two screens asking within the lifetime", async () => {
    const answer = deferred<ApiResponse>();
    const host = new FakeHost().on("api_request", () => answer.promise);
    const first = fetchBatches();
    const second = fetchBatches();
    answer.resolve(json(200, [{ id: 1 }]));
    expect(await second).toEqual([{ id: 1 }]);
    expect(await first).toEqual([{ id: 1 }]);
    await fetchBatches();
    expect(host.callsOf("api_request")).toHaveLength(1);
  });

  it("caches an empty success answer as an empty record and keeps serving it", async () => {
    const host = new FakeHost().onApi(() => ({ ok: true, status: 200, body: "" }));
    expect(await fetchBatches()).toEqual({});
    expect(await fetchBatches()).toEqual({});
    expect(host.callsOf("api_request")).toHaveLength(1);
  });

  it("leaves no entry after a failed read, so the next request goes out at once", async () => {
    let status = 500;
    const host = new FakeHost().onApi(() => json(status, status === 200 ? [] : undefined));
    await expect(fetchBatches()).rejects.toMatchObject({ message: "Ошибка сервера (500)" });
    status = 200;
    await expect(fetchBatches()).resolves.toEqual([]);
    expect(host.callsOf("api_request")).toHaveLength(2);
  });
});

describe("writes drop the cached reads they can change", () => {
  const keys = [
    "balance:1",
    "balance:10",
    "balance:11",
    "balance:2",
    "balance:7",
    "class-history:7",
    "class-history:70",
    "class-history:8",
    "operations:1:",
    "operations:all:",
    "batches:{}",
    'batches:{"status":"accepted"}',
    "departments",
    "stored-reports",
  ];

  async function fill() {
    await Promise.all(keys.map((key) => requestCache.read(key, async () => key)));
  }

  it.each([
    [
      "createOperation for batch 1",
      () => createOperation({ batch_id: 1, operation_type: "processing", quantity_tons: 1 }),
      [
        "balance:2",
        "balance:7",
        "class-history:7",
        "class-history:70",
        "class-history:8",
        "departments",
        "stored-reports",
      ],
    ],
    [
      "classifyBatch for batch 7",
      () => classifyBatch(7, { hazard_class: 3 }),
      [
        "balance:1",
        "balance:10",
        "balance:11",
        "balance:2",
        "balance:7",
        "class-history:8",
        "operations:1:",
        "operations:all:",
        "departments",
        "stored-reports",
      ],
    ],
    [
      "rejectBatch for batch 7",
      () => rejectBatch(7, { reason: "нет документов" }),
      [
        "balance:1",
        "balance:10",
        "balance:11",
        "balance:2",
        "balance:7",
        "class-history:8",
        "operations:1:",
        "operations:all:",
        "departments",
        "stored-reports",
      ],
    ],
    [
      "createBatch",
      () => createBatch({ name: "Отход" }),
      keys.filter((key) => !key.startsWith("batches:")),
    ],
  ])("%s drops exactly the keys it can change", async (_label, write, kept) => {
    new FakeHost().onApi(() => json(200, { id: 1 }));
    await fill();
    await write();
    expect(keys.filter((key) => requestCache.has(key))).toEqual(kept);
  });

  it("a failed write drops nothing", async () => {
    new FakeHost().onApi(() => json(422, { detail: "Количество превышает остаток" }));
    await fill();
    await expect(
      createOperation({ batch_id: 1, operation_type: "disposal", quantity_tons: 9 }),
    ).rejects.toThrow("Количество превышает остаток");
    expect(keys.filter((key) => requestCache.has(key))).toEqual(keys);
  });

  it("sends the classification to the batch's path", async () => {
    const host = new FakeHost().onApi(() => json(200, {}));
    await classifyBatch(7, { hazard_class: 4, classification_note: "по составу" });
    expect(host.calls[0].args).toMatchObject({
      method: "PATCH",
      path: "accounting/batches/7/classify",
      body: '{"hazard_class":4,"classification_note":"по составу"}',
    });
  });
});

describe("fetchOperations", () => {
  it.each([
    [5, "accounting/operations?batch_id=5", "operations:5:"],
    [undefined, "accounting/operations", "operations:all:"],
    [null, "accounting/operations", "operations:all:"],
  ])("for batch %s asks for %s under %s", async (batchId, path, key) => {
    const host = new FakeHost().onApi(() => json(200, []));
    await fetchOperations(batchId);
    expect(apiPaths(host)).toEqual([`GET ${path}`]);
    expect(requestCache.has(key)).toBe(true);
  });
});

describe("waste types", () => {
  function items(from: number, count: number) {
    return Array.from({ length: count }, (_, i) => ({ id: from + i, code: `WT-${from + i}` }));
  }

  it.each([
    ["a record with 500 items and no total", { items: items(1, 500) }, 1, 500],
    ["a record with total 1234", { items: items(1, 500), total: 1234 }, 3, 1234],
    ["a record with total 0", { items: [], total: 0 }, 1, 0],
    ["a plain list", items(1, 3), 1, 3],
    ["something else", { detail: "?" }, 1, 0],
  ])("fetches every page of %s", async (_label, firstPage, requests, count) => {
    const host = new FakeHost().onApi((_method, path) => {
      const page = Number(new URLSearchParams(path.split("?")[1]).get("page"));
      if (page === 1) return json(200, firstPage);
      const from = (page - 1) * 500 + 1;
      return json(200, { items: items(from, Math.min(500, 1234 - from + 1)), total: 1234 });
    });
    const all = await fetchAllWasteTypes();
    const expectedPaths = Array.from(
      { length: requests },
      (_, i) => `GET core/waste-types?page=${i + 1}&page_size=500`,
    );
    expect(apiPaths(host)).toEqual(expectedPaths);
    expect(all).toHaveLength(count);
    expect(all.map((entry) => entry.id)).toEqual(all.map((_, i) => i + 1));
  });

  it("asks for one page at a time and fails whole when a page fails", async () => {
    const second = deferred<ApiResponse>();
    const host = new FakeHost().onApi((_method, path) =>
      path.includes("page=1&") ? json(200, { items: items(1, 500), total: 1500 }) : json(200, {}),
    );
    host.on("api_request", (args) => {
      const path = String(args.path);
      if (path.includes("page=1&")) return json(200, { items: items(1, 500), total: 1500 });
      if (path.includes("page=2&")) return second.promise;
      return json(200, { items: items(1001, 500) });
    });
    const all = fetchAllWasteTypes();
    await vi.waitFor(() => expect(host.callsOf("api_request")).toHaveLength(2));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(host.callsOf("api_request")).toHaveLength(2);
    second.resolve(json(503, { detail: "Сервис перегружен" }));
    await expect(all).rejects.toMatchObject({ status: 503, message: "Сервис перегружен" });
    expect(host.callsOf("api_request")).toHaveLength(2);
  });

  it("uses the default page and size for a single page", async () => {
    const host = new FakeHost().onApi(() => json(200, { items: [], total: 7 }));
    await expect(fetchWasteTypesPage()).resolves.toEqual({ items: [], total: 7 });
    expect(apiPaths(host)).toEqual(["GET core/waste-types?page=1&page_size=500"]);
  });
});

describe("fetchStoredReports", () => {
  const report = { id: 1, title: "Отчёт", file_name: "r.xlsx", report_type: "x", created_at: "" };
  it.each([
    ["a list", [report], [report]],
    ["a record with items", { items: [report], total: 1 }, [report]],
    ["a record without items", { reports: [report] }, []],
    ["an empty body", undefined, []],
  ])("normalises %s and caches the normalised list", async (_label, answer, expected) => {
    const host = new FakeHost().onApi(() => json(200, answer));
    expect(await fetchStoredReports()).toEqual(expected);
    expect(await fetchStoredReports()).toEqual(expected);
    expect(host.callsOf("api_request")).toHaveLength(1);
  });
});

describe("requestLogin", () => {
  it("sends the login as email, hands the token to the host before answering", async () => {
    const host = new FakeHost()
      .onApi(() => json(200, { access_token: "tok", role: "chief", full_name: "Иванов" }))
      .on("set_api_token", () => null);
    const answer = await requestLogin("ivanov@ordavin.ru", "пароль 1");
    expect(answer).toEqual({ access_token: "tok", role: "chief", full_name: "Иванов" });
    expect(host.calls).toEqual([
      {
        command: "api_request",
        args: {
          method: "POST",
          path: "auth/login",
          body: '{"email":"ivanov@ordavin.ru","password":"пароль 1"}',
          idempotencyKey: null,
        },
      },
      { command: "set_api_token", args: { token: "tok" } },
    ]);
  });

  it("answers without handing over a token when the answer has none", async () => {
    const host = new FakeHost()
      .onApi(() => json(200, { access_token: "", role: "chief" }))
      .on("set_api_token", () => null);
    expect(await requestLogin("a", "b")).toEqual({ access_token: "", role: "chief" });
    expect(host.callsOf("set_api_token")).toHaveLength(0);
  });

  it.each([
    ["wrong credentials", () => json(401, { detail: "Неверный логин" }), false],
    [
      "a host failure other than the network",
      () => {
        throw new Error("Не удалось прочитать ответ: connection reset");
      },
      false,
    ],
    ["an answer that is not JSON", () => ({ ok: true, status: 200, body: "token" }), false],
    ["a failed token hand-over", () => json(200, { access_token: "tok" }), true],
  ])("yields nothing on %s", async (_label, answer, tokenFails) => {
    new FakeHost().on("api_request", answer).on("set_api_token", () => {
      if (tokenFails) throw new Error("no");
      return null;
    });
    await expect(requestLogin("a", "b")).resolves.toBeUndefined();
  });

  it.each([
    ["a server error", () => json(503, { detail: "maintenance" }), ApiError],
    [
      "an unreachable server",
      () => {
        throw new Error("Сеть недоступна: Couldn't connect to server");
      },
      CommandError,
    ],
  ])(
    "rejects with the failure on %s, which says nothing of the password",
    async (_l, answer, kind) => {
      const host = new FakeHost().on("api_request", answer).on("set_api_token", () => null);
      await expect(requestLogin("a", "b")).rejects.toBeInstanceOf(kind);
      expect(host.callsOf("set_api_token")).toHaveLength(0);
    },
  );
});

describe("reachability of the server", () => {
  function listen() {
    const seen: boolean[] = [];
    const stop = onReachability((reachable) => seen.push(reachable));
    return { seen, stop };
  }

  it.each([
    ["a success", () => json(200, {}), [true]],
    ["an error status, which proves nothing", () => json(500, undefined), []],
    [
      "a call that cannot reach the server",
      () => {
        throw new Error("Сеть недоступна: Connection refused");
      },
      [false],
    ],
    [
      "another host failure",
      () => {
        throw new Error("Не удалось прочитать ответ: reset");
      },
      [],
    ],
  ])("is reported by a server call after %s", async (_label, answer, expected) => {
    new FakeHost().on("api_request", answer);
    const { seen, stop } = listen();
    await fetchDepartments().catch(() => undefined);
    stop();
    expect(seen).toEqual(expected);
  });

  it("is reported by transfers, but not by the health check, which has its own line", async () => {
    new FakeHost()
      .on("api_download_report", () => {
        throw new Error("Сеть недоступна: Connection refused");
      })
      .on("api_request", () => json(200, {}));
    const { seen, stop } = listen();
    await downloadReport(3).catch(() => undefined);
    await checkHealth();
    stop();
    await fetchDashboard().catch(() => undefined);
    expect(seen).toEqual([false]);
  });
});

describe("fetchCurrentUser", () => {
  it.each([
    [
      "a user record",
      () => json(200, { role: "admin", full_name: "А" }),
      { role: "admin", full_name: "А" },
    ],
    ["a failed status", () => json(401, undefined), undefined],
    [
      "a failed command",
      () => {
        throw new Error("нет связи");
      },
      undefined,
    ],
  ])("gives %s", async (_label, answer, expected) => {
    new FakeHost().on("api_request", answer);
    expect(await fetchCurrentUser()).toEqual(expected);
  });
});

describe("file transfers", () => {
  it("uploads a report with its bytes in base64 and drops the stored reports", async () => {
    const host = new FakeHost().on("api_upload_report", () => ({
      ok: true,
      status: 201,
      body: "",
    }));
    await requestCache.read("stored-reports", async () => []);
    const answer = await uploadReport({
      fileName: "r.pdf",
      bytes: new Uint8Array([0, 127, 255]),
      reportType: "operations_pdf",
      title: "Операции",
    });
    expect(answer).toBeUndefined();
    expect(requestCache.has("stored-reports")).toBe(false);
    expect(host.calls[0].args).toEqual({
      fileName: "r.pdf",
      bytes: "AH//",
      reportType: "operations_pdf",
      title: "Операции",
      dateFrom: null,
      dateTo: null,
      idempotencyKey: null,
    });
  });

  it("answers the parsed body of a report upload", async () => {
    new FakeHost().on("api_upload_report", () => json(201, { id: 42 }));
    const upload = {
      fileName: "r",
      bytes: [],
      reportType: "t",
      title: "t",
      dateFrom: "2025-01-01",
    };
    await expect(uploadReport(upload)).resolves.toEqual({ id: 42 });
  });

  it.each([
    [
      "a report",
      "api_upload_report",
      () => uploadReport({ fileName: "r", bytes: [], reportType: "t", title: "t" }),
    ],
    [
      "a batch document",
      "api_upload_document",
      () => uploadBatchDocument(3, "/p/a.pdf", "confirming"),
    ],
  ])("raises an ApiError when the upload of %s is refused", async (_label, command, upload) => {
    new FakeHost().on(command, () => json(413, { detail: "batch_id: файл слишком велик" }));
    await requestCache.read("stored-reports", async () => []);
    await expect(upload()).rejects.toMatchObject({
      status: 413,
      message: "идентификатор партии: файл слишком велик",
    });
    expect(requestCache.has("stored-reports")).toBe(true);
  });
});

describe("prefetchCommonData", () => {
  it("starts the four reads at once and swallows their failures", async () => {
    const answers = new Map<string, ReturnType<typeof deferred<ApiResponse>>>();
    const host = new FakeHost().on("api_request", (args) => {
      const answer = deferred<ApiResponse>();
      answers.set(String(args.path), answer);
      return answer.promise;
    });
    prefetchCommonData();
    await vi.waitFor(() => expect(answers.size).toBe(4));
    expect(apiPaths(host).sort()).toEqual([
      "GET accounting/batches",
      "GET core/departments",
      "GET core/organizations",
      "GET reporting/dashboard",
    ]);
    answers.get("core/departments")?.reject(new Error("нет связи"));
    answers.get("core/organizations")?.resolve(json(500, undefined));
    answers.get("accounting/batches")?.resolve(json(200, []));
    answers.get("reporting/dashboard")?.resolve(json(200, {}));
    await vi.waitFor(() =>
      expect(
        ["departments", "organizations", "batches:{}", "reporting:dashboard"].map((key) =>
          requestCache.has(key),
        ),
      ).toEqual([false, false, true, true]),
    );
    host.on("api_request", () => json(200, [{ id: 1, name: "Цех 1" }]));
    await expect(fetchDepartments()).resolves.toEqual([{ id: 1, name: "Цех 1" }]);
    expect(host.callsOf("api_request")).toHaveLength(5);
  });
});
