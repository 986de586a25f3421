import { beforeEach, describe, expect, it } from "vitest";
import { clearRequestCache } from "../foundation/server/serverFacade";
import type { Batch, ClassificationHistoryEntry } from "../foundation/server/serverTypes";
import { FakeHost, json } from "../test/fakeHost";
import {
  collectClassificationLog,
  logExportRows,
  logExportTitle,
  mapInGroups,
  searchLog,
  type ClassificationLogRow,
} from "./classificationLog";

beforeEach(() => clearRequestCache());

const HISTORY_PATH = /^accounting\/batches\/(\d+)\/classification-history$/u;

function batch(id: number, status: string | null, code = `B-${id}`): Batch {
  return { id, code, name: `Отход ${id}`, status };
}

function entry(fields: Partial<ClassificationHistoryEntry>): ClassificationHistoryEntry {
  return { id: 1, operation_type: "classify", operation_at: "2026-03-01T10:00:00", ...fields };
}

/**
 * A server whose history answers arrive a timer tick after they are asked, so that a whole
 * group is in flight at once; it records how many requests were in flight at every start.
 */
function serverWith(batches: Batch[], histories: Record<number, ClassificationHistoryEntry[]>) {
  const host = new FakeHost();
  const inFlightAtStart: number[] = [];
  let inFlight = 0;
  host.on("api_request", async ({ path }) => {
    if (path === "accounting/batches") return json(200, batches);
    const id = Number(HISTORY_PATH.exec(String(path))?.[1]);
    inFlight += 1;
    inFlightAtStart.push(inFlight);
    await new Promise((resolve) => setTimeout(resolve, 0));
    inFlight -= 1;
    return id in histories ? json(200, histories[id]) : json(500, { detail: "Сбой" });
  });
  const historyIds = () =>
    host
      .callsOf("api_request")
      .map((call) => HISTORY_PATH.exec(String(call.args.path))?.[1])
      .filter((id) => id !== undefined)
      .map(Number);
  return { host, inFlightAtStart, historyIds };
}

/** The sizes of the groups: a new group begins whenever a request starts with none in flight. */
function groupSizes(inFlightAtStart: number[]): number[] {
  return inFlightAtStart.reduce<number[]>((groups, count) => {
    if (count === 1) groups.push(1);
    else groups[groups.length - 1] += 1;
    return groups;
  }, []);
}

describe("collectClassificationLog", () => {
  it("asks for 40 histories in groups of 16, 16 and 8, and only for decided batches", async () => {
    const decided = Array.from({ length: 40 }, (_, i) =>
      batch(i + 1, ["classified", "processing", "completed", "confirmed", "rejected"][i % 5]),
    );
    const undecided = [
      batch(101, "accepted"),
      batch(102, "registered"),
      batch(103, null),
      batch(104, "Classified"),
    ];
    const histories = Object.fromEntries(decided.map((b) => [b.id, [entry({ id: b.id })]]));
    const server = serverWith([...undecided, ...decided], histories);

    const rows = await collectClassificationLog();

    expect(groupSizes(server.inFlightAtStart)).toEqual([16, 16, 8]);
    expect(Math.max(...server.inFlightAtStart)).toBe(16);
    expect(server.historyIds()).toEqual(decided.map((b) => b.id));
    expect(rows).toHaveLength(40);
  });

  it("merges the histories newest first, keeps ties in list order and puts undated rows last", async () => {
    const batches = [batch(1, "classified"), batch(2, "rejected", ""), batch(3, "completed")];
    const server = serverWith(batches, {
      1: [
        entry({ operation_at: "2026-03-02T09:15:00", notes: "Подтверждено", user_name: "Эколог" }),
        entry({ operation_at: "", notes: "без даты" }),
      ],
      2: [
        entry({
          operation_type: "reject",
          operation_at: "2026-03-02T09:15:00",
          notes: "Нет паспорта отхода",
          user_name: "Эколог",
          old_hazard_class: null,
          new_hazard_class: 4,
        }),
      ],
      3: [entry({ operation_at: "2026-03-03T00:00:00", old_hazard_class: 3, new_hazard_class: 3 })],
    });

    const rows = await collectClassificationLog();

    expect(server.historyIds()).toEqual([1, 2, 3]);
    expect(rows.map((row) => [row.batchCode, row.operationAt, row.notes])).toEqual([
      ["B-3", "2026-03-03T00:00:00", ""],
      ["B-1", "2026-03-02T09:15:00", "Подтверждено"],
      ["", "2026-03-02T09:15:00", "Нет паспорта отхода"],
      ["B-1", "", "без даты"],
    ]);
    expect(rows[2]).toEqual({
      batchCode: "",
      batchName: "Отход 2",
      operationAt: "2026-03-02T09:15:00",
      operationType: "Отклонение",
      notes: "Нет паспорта отхода",
      userName: "Эколог",
      oldClass: "—",
      newClass: "IV",
    });
    expect(rows[0]).toMatchObject({ operationType: "Классификация", oldClass: "III" });
  });

  it("skips a batch whose history fails and fails when the batch list does", async () => {
    serverWith([batch(1, "classified"), batch(2, "classified")], { 2: [entry({ notes: "ok" })] });
    await expect(collectClassificationLog()).resolves.toMatchObject([{ batchCode: "B-2" }]);

    clearRequestCache();
    new FakeHost().onApi(() => json(503, { detail: "Сервер занят" }));
    await expect(collectClassificationLog()).rejects.toThrow("Сервер занят");
  });

  it("takes histories read within the cache's lifetime from the cache", async () => {
    const server = serverWith([batch(1, "classified")], { 1: [entry({})] });
    await collectClassificationLog();
    await collectClassificationLog();
    expect(server.host.callsOf("api_request")).toHaveLength(2);
  });
});

describe("mapInGroups", () => {
  it("keeps the list's order whatever order the answers come in", async () => {
    const delays = [30, 0, 10, 20, 5];
    const results = await mapInGroups(
      delays,
      (delay) => new Promise<number>((resolve) => setTimeout(() => resolve(delay), delay)),
      2,
    );
    expect(results).toEqual(delays);
  });

  it("lets a failing group end before failing, and starts no further group", async () => {
    const started: number[] = [];
    const ended: number[] = [];
    const run = mapInGroups(
      [1, 2, 3, 4],
      async (item) => {
        started.push(item);
        await new Promise((resolve) => setTimeout(resolve, item === 1 ? 0 : 10));
        ended.push(item);
        if (item === 1) throw new Error("первый не удался");
        return item;
      },
      2,
    );
    await expect(run).rejects.toThrow("первый не удался");
    expect(started).toEqual([1, 2]);
    expect(ended).toEqual([1, 2]);
  });
});

function row(fields: Partial<ClassificationLogRow>): ClassificationLogRow {
  return {
    batchCode: "",
    batchName: "",
    operationAt: "",
    operationType: "",
    notes: "",
    userName: "",
    oldClass: "—",
    newClass: "—",
    ...fields,
  };
}

describe("searchLog", () => {
  const rows = [
    row({ batchCode: "BT-001", batchName: "Ртутные лампы", userName: "Иванова А. П." }),
    row({ batchCode: "BT-002", notes: "Класс подтверждён", userName: "Петров И." }),
    row({ batchCode: "BT-003", operationType: "Отклонение", userName: "Иванова А. П." }),
  ];

  it.each([
    ["", ["BT-001", "BT-002", "BT-003"]],
    ["  иванова ", ["BT-001", "BT-003"]],
    ["bt-002", ["BT-002"]],
    ["ЛАМПЫ", ["BT-001"]],
    ["подтверждён", ["BT-002"]],
    ["отклонение", []],
  ])("%j finds %j", (query, codes) => {
    expect(searchLog(rows, query).map((found) => found.batchCode)).toEqual(codes);
  });
});

describe("log export", () => {
  it("exports the whole date text in the column order of the report", () => {
    const exported = logExportRows([
      row({
        batchCode: "BT-7",
        batchName: "Шлам",
        operationAt: "2026-03-02T09:15:42",
        operationType: "Классификация",
        oldClass: "—",
        newClass: "III",
        notes: "Заключение",
        userName: "Эколог",
      }),
    ]);
    expect(exported).toEqual([
      ["BT-7", "Шлам", "2026-03-02T09:15:42", "Классификация", "—", "III", "Заключение", "Эколог"],
    ]);
  });

  it("titles the report with the UTC date", () => {
    // 01:30 on the 2nd in the tests' zone is still the 1st in UTC.
    expect(logExportTitle(new Date("2026-03-01T20:30:00Z"))).toBe(
      "Журнал классификации 2026-03-01",
    );
  });
});
