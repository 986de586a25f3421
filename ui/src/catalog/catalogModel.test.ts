import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../foundation/server/apiError";
import type { ApiResponse } from "../foundation/server/apiResponse";
import { CommandError } from "../foundation/server/invokeCommand";
import { catalogRecords, catalogText } from "../test/catalogFiles";
import { deferred } from "../test/deferred";
import { FakeHost, json } from "../test/fakeHost";
import { CATALOG_UNAVAILABLE_TEXT, CatalogModel, EMPTY_CATALOG_TEXT } from "./catalogModel";
import { searchCatalog, searchRegistrable } from "./catalogSearch";

const DESCRIPTIVE = [
  "production",
  "process",
  "aggregate_state",
  "criterion",
  "document_basis",
  "recycling_technology",
  "economic_note",
];

function isHazard(value: unknown) {
  return typeof value === "number" && value >= 1 && value <= 5;
}

function hostWithFile(text: string | (() => unknown)) {
  return new FakeHost().on("load_fkko_catalog", typeof text === "string" ? () => text : text);
}

// Reading the 10 MB file and building its search indexes takes seconds on a busy machine.
describe("loadCatalog on the shipped files", { timeout: 30_000 }, () => {
  it("numbers the full file in file order, keeps that order, and builds the registrable list", async () => {
    const records = catalogRecords("fkko_ordavin");
    hostWithFile(catalogText("fkko_ordavin"));
    const model = new CatalogModel();
    const full = await model.loadCatalog();

    expect(full).toHaveLength(records.length);
    expect(full.map((entry) => entry.id)).toEqual(records.map((_, i) => i + 1));
    expect(full.map((entry) => entry.code)).toEqual(records.map((record) => record.code));
    expect(full[0]).toEqual({ id: 1, ...records[0] });

    const { items } = await model.loadRegistrableCatalog();
    const wasteTypes = records.filter((record) => isHazard(record.hazard_class));
    expect(items).toHaveLength(wasteTypes.length);
    expect(items.map((item) => item.code)).toEqual(wasteTypes.map((record) => record.code));
    expect(Object.keys(items[0]).sort()).toEqual([
      "code",
      "fkko_code",
      "hazard_class",
      "id",
      "name",
    ]);
    expect(full.filter((entry) => entry.hazard_class === null).length).toBe(
      records.length - wasteTypes.length,
    );
  });

  it("holds the operator file without descriptive fields, which no search finds", async () => {
    const records = catalogRecords("fkko_operator");
    hostWithFile(catalogText("fkko_operator"));
    const full = await new CatalogModel().loadCatalog();
    expect(full).toHaveLength(records.length);
    expect(full.some((entry) => DESCRIPTIVE.some((field) => field in entry))).toBe(false);

    const production = catalogRecords("fkko_ordavin").find((r) => r.hazard_class === 4)?.production;
    expect(typeof production).toBe("string");
    // Without descriptive fields the browser finds what a search of names and codes finds.
    expect(searchCatalog(full, String(production))).toEqual(
      searchRegistrable(full, String(production)),
    );
  });
});

describe("loadCatalog", () => {
  it("calls the host once and hands every later caller the held list", async () => {
    const host = hostWithFile('[{"code":"FKKO-2","fkko_code":"2","name":"б","hazard_class":3}]');
    const model = new CatalogModel();
    const first = await model.loadCatalog();
    expect(await model.loadCatalog()).toBe(first);
    expect(host.callsOf("load_fkko_catalog")).toEqual([{ command: "load_fkko_catalog", args: {} }]);
  });

  it("numbers before sorting and copies a missing hazard class as null", async () => {
    hostWithFile(
      JSON.stringify([
        { code: "FKKO-9", fkko_code: "9", name: "девять" },
        { code: "FKKO-5", fkko_code: "5", name: "пять", hazard_class: 4 },
        { code: "FKKO-1", fkko_code: "1", name: "один", hazard_class: 2, extra: "x" },
      ]),
    );
    const model = new CatalogModel();
    expect(await model.loadCatalog()).toEqual([
      { id: 3, code: "FKKO-1", fkko_code: "1", name: "один", hazard_class: 2 },
      { id: 2, code: "FKKO-5", fkko_code: "5", name: "пять", hazard_class: 4 },
      { id: 1, code: "FKKO-9", fkko_code: "9", name: "девять", hazard_class: null },
    ]);
    // The registrable list stands in catalog order as well.
    expect((await model.loadRegistrableCatalog()).items.map((entry) => entry.id)).toEqual([3, 2]);
  });

  it.each([
    ["an object", '{"items":[]}', EMPTY_CATALOG_TEXT],
    ["an empty array", "[]", EMPTY_CATALOG_TEXT],
    ["null", "null", EMPTY_CATALOG_TEXT],
  ])("fails on %s with the empty-catalog text", async (_label, text, message) => {
    hostWithFile(text);
    await expect(new CatalogModel().loadCatalog()).rejects.toThrow(message);
  });

  it("passes the parser's error on for a text that is not JSON", async () => {
    hostWithFile("[{");
    await expect(new CatalogModel().loadCatalog()).rejects.toBeInstanceOf(SyntaxError);
  });

  it("passes the host's text on, holds nothing, and tries again on the next call", async () => {
    let fail = true;
    hostWithFile(() => {
      if (fail) throw new Error("Файл справочника ФККО не найден");
      return '[{"code":"FKKO-1","fkko_code":"1","name":"а","hazard_class":1}]';
    });
    const model = new CatalogModel();
    await expect(model.loadCatalog()).rejects.toThrow(
      new CommandError("Файл справочника ФККО не найден"),
    );
    fail = false;
    await expect(model.loadCatalog()).resolves.toHaveLength(1);
  });
});

describe("preloadCatalog", () => {
  it("shares one load between callers and never fails", async () => {
    const file = deferred<string>();
    const host = hostWithFile(() => file.promise);
    const model = new CatalogModel();
    const first = model.preloadCatalog();
    const second = model.preloadCatalog();
    file.reject(new Error("Не удалось прочитать файл справочника"));
    await expect(first).resolves.toBeUndefined();
    await expect(second).resolves.toBeUndefined();
    expect(host.callsOf("load_fkko_catalog")).toHaveLength(1);
  });

  it("after a failed preload lets the screen's own load report the failure", async () => {
    hostWithFile(() => {
      throw new Error("Файл справочника ФККО не найден");
    });
    const model = new CatalogModel();
    await model.preloadCatalog();
    await expect(model.loadCatalog()).rejects.toThrow("Файл справочника ФККО не найден");
  });

  it("is not waited for by a screen's load, and finishes at once once the list is held", async () => {
    const file = deferred<string>();
    const host = hostWithFile(() => file.promise);
    const model = new CatalogModel();
    const preload = model.preloadCatalog();
    const screenLoad = model.loadCatalog();
    expect(host.callsOf("load_fkko_catalog")).toHaveLength(2);
    file.resolve('[{"code":"FKKO-1","fkko_code":"1","name":"а","hazard_class":1}]');
    await preload;
    await expect(screenLoad).resolves.toHaveLength(1);
    await model.preloadCatalog();
    expect(host.callsOf("load_fkko_catalog")).toHaveLength(2);
  });
});

describe("loadRegistrableCatalog with the server fallback", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  function waste(i: number, fields: Record<string, unknown> = {}) {
    return {
      id: 500 + i,
      code: `WT-${i}`,
      name: `Тип ${i}`,
      fkko_code: `${9000 - i}`,
      hazard_class: 4,
      ...fields,
    };
  }

  function fallbackHost(answer: (path: string) => ApiResponse | Promise<ApiResponse>) {
    const host = hostWithFile(() => {
      throw new Error("Файл справочника ФККО не найден");
    });
    return host.on("api_request", (args) => answer(String(args.path)));
  }

  it("offers the server's registrable types without the catch-all codes, in catalog order", async () => {
    const list = [
      ...Array.from({ length: 148 }, (_, i) => waste(i)),
      waste(200, { code: "WT-OIL" }),
      waste(201, { hazard_class: null, registration_allowed: true }),
      waste(202, { hazard_class: null, registration_allowed: false }),
      waste(203, { hazard_class: 0 }),
    ];
    fallbackHost(() => json(200, list));
    const { items } = await new CatalogModel().loadRegistrableCatalog();
    expect(items).toHaveLength(149);
    expect(items.map((item) => item.code)).not.toContain("WT-OIL");
    expect(items.map((item) => item.code)).toContain("WT-201");
    expect(items.map((item) => item.id)[0]).toBe(500 + 201);
  });

  it("keeps the catch-all codes when 100 or fewer types are registrable", async () => {
    const list = [
      ...Array.from({ length: 99 }, (_, i) => waste(i)),
      waste(200, { code: "WT-OIL" }),
      ...Array.from({ length: 5 }, (_, i) => waste(300 + i, { hazard_class: null })),
    ];
    fallbackHost(() => json(200, list));
    const { items } = await new CatalogModel().loadRegistrableCatalog();
    expect(items).toHaveLength(100);
    expect(items.map((item) => item.code)).toContain("WT-OIL");
  });

  it("does not hold the server's list: the next call tries the file again", async () => {
    const host = fallbackHost(() => json(200, [waste(1)]));
    const model = new CatalogModel();
    await model.loadRegistrableCatalog();
    await model.loadRegistrableCatalog();
    expect(host.callsOf("load_fkko_catalog")).toHaveLength(2);
  });

  it.each([
    ["401", () => json(401, { detail: "Not authenticated" }), CATALOG_UNAVAILABLE_TEXT],
    ["403", () => json(403, { detail: "Forbidden" }), CATALOG_UNAVAILABLE_TEXT],
    ["500", () => json(500, undefined), CATALOG_UNAVAILABLE_TEXT],
    ["503", () => json(503, { detail: "down" }), CATALOG_UNAVAILABLE_TEXT],
    ["an empty list", () => json(200, []), CATALOG_UNAVAILABLE_TEXT],
    [
      "an answer that is not JSON",
      () => ({ ok: true, status: 200, body: "<html>" }),
      CATALOG_UNAVAILABLE_TEXT,
    ],
    [
      "a failed host call",
      () => {
        throw new Error("Не удалось выполнить запрос: connection refused");
      },
      CATALOG_UNAVAILABLE_TEXT,
    ],
    ["404", () => json(404, { detail: "Справочник не найден" }), "Справочник не найден"],
    ["422", () => json(422, { detail: [{ msg: "page: bad" }] }), "page: bad"],
  ])("on %s fails with %j", async (_label, answer, message) => {
    fallbackHost(answer);
    const failure = await new CatalogModel().loadRegistrableCatalog().catch((e: unknown) => e);
    expect((failure as Error).message).toBe(message);
    expect(failure instanceof ApiError).toBe(message !== CATALOG_UNAVAILABLE_TEXT);
  });

  it("gives up after 30000 ms and drops a list that arrives later", async () => {
    vi.useFakeTimers();
    const late = deferred<ApiResponse>();
    fallbackHost(() => late.promise);
    let settled = false;
    const pending = new CatalogModel()
      .loadRegistrableCatalog()
      .catch((e: unknown) => e)
      .finally(() => {
        settled = true;
      });
    await vi.advanceTimersByTimeAsync(29999);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(((await pending) as Error).message).toBe(CATALOG_UNAVAILABLE_TEXT);
    late.resolve(json(200, [waste(1)]));
  });
});
