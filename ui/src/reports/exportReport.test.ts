import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearRequestCache, fetchStoredReports } from "../foundation/server/serverFacade";
import { FakeHost, json, sentBytes } from "../test/fakeHost";
import { exportReport } from "./exportReport";

vi.mock("./pdf/pdfWriter", () => ({
  renderPdfReport: vi.fn(async () => {
    throw new Error("canvas too large");
  }),
}));

const HEADERS = ["Код", "Название"];
const ROWS = [["П-1", "Отходы & <лом>"]];

type SaveAnswer = string | null | Error;
type UploadAnswer = ReturnType<typeof json> | Error;

function hostWith(save: SaveAnswer, upload: UploadAnswer): FakeHost {
  const host = new FakeHost();
  host.on("export_file_bytes", () => {
    if (save instanceof Error) throw save;
    return save;
  });
  host.on("api_upload_report", () => {
    if (upload instanceof Error) throw upload;
    return upload;
  });
  return host;
}

describe("exportReport", () => {
  let clicked: string[];

  beforeEach(() => {
    clearRequestCache();
    clicked = [];
    URL.createObjectURL = vi.fn(() => "blob:report");
    URL.revokeObjectURL = vi.fn();
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push(this.download);
    });
  });

  afterEach(() => {
    delete window.webkit;
  });

  it.each([
    [
      "saved and filed",
      "/home/u/r.doc",
      json(201, { id: 7 }),
      "Файл сохранён: /home/u/r.doc · Загружено на сервер (#7)",
    ],
    [
      "save cancelled, still filed",
      null,
      json(201, { id: 12 }),
      "Сохранение отменено · Загружено на сервер (#12)",
    ],
    [
      "save failed: downloaded, still filed",
      new Error("Не удалось сохранить файл: нет места"),
      json(201, { id: 3 }),
      "Файл загружен · Загружено на сервер (#3)",
    ],
    [
      "upload refused by the server",
      "/tmp/r.doc",
      json(403, { detail: "Недостаточно прав" }),
      "Файл сохранён: /tmp/r.doc · Недостаточно прав",
    ],
    [
      "upload refused with an empty body",
      null,
      json(500, undefined),
      "Сохранение отменено · Ошибка сервера (500)",
    ],
    [
      "the upload command failed",
      "/tmp/r.doc",
      new Error("Сеть недоступна: Connection refused"),
      "Файл сохранён: /tmp/r.doc · Ошибка загрузки на сервер",
    ],
    [
      "upload answered with an empty body",
      "/tmp/r.doc",
      json(201, undefined),
      "Файл сохранён: /tmp/r.doc",
    ],
  ])("%s", async (_, save, upload, text) => {
    hostWith(save, upload);
    expect(await exportReport("ordavin-otchet", HEADERS, ROWS, "word")).toBe(text);
    expect(clicked).toEqual(save instanceof Error ? [expect.stringMatching(/\.doc$/)] : []);
  });

  it("saves the built bytes and files them with their type, title and period", async () => {
    const host = hostWith("/tmp/r.doc", json(201, { id: 1 }));
    await exportReport("ordavin-zhurnal", HEADERS, ROWS, "word", {
      batchesReport: false,
      title: "Журнал классификации 2026-12-14",
      dateFrom: "2026-12-01",
    });
    const [save] = host.callsOf("export_file_bytes");
    const [upload] = host.callsOf("api_upload_report");
    expect(save.args.filename).toMatch(/^ordavin-zhurnal-\d{4}-\d{2}-\d{2}\.doc$/);
    const text = new TextDecoder().decode(sentBytes(save.args.bytes));
    expect(text).toContain("<td>Отходы &amp; &lt;лом&gt;</td>");
    expect(upload.args).toEqual({
      fileName: save.args.filename,
      bytes: save.args.bytes,
      reportType: "classification_excel",
      title: "Журнал классификации 2026-12-14",
      dateFrom: "2026-12-01",
      dateTo: null,
      idempotencyKey: null,
    });
  });

  it("titles a report by today's date when no title is given", async () => {
    const host = hostWith(null, json(201, {}));
    expect(await exportReport("r", HEADERS, [], "word")).toBe("Сохранение отменено");
    const [upload] = host.callsOf("api_upload_report");
    expect(upload.args.title).toMatch(/^Отчёт Ordavin \d{4}-\d{2}-\d{2}$/);
    expect(upload.args.reportType).toBe("batches_excel");
  });

  it("sends nothing to the server when uploadToServer is false", async () => {
    const host = hostWith("/tmp/r.doc", json(201, { id: 1 }));
    const text = await exportReport("r", HEADERS, ROWS, "word", { uploadToServer: false });
    expect(text).toBe("Файл сохранён: /tmp/r.doc");
    expect(host.callsOf("api_upload_report")).toEqual([]);
  });

  it("drops the cached list of stored reports after an upload", async () => {
    const host = hostWith("/tmp/r.doc", json(201, { id: 1 }));
    host.onApi(() => json(200, []));
    await fetchStoredReports();
    await exportReport("r", HEADERS, ROWS, "word");
    await fetchStoredReports();
    expect(host.callsOf("api_request")).toHaveLength(2);
  });

  it("fails, saving and filing nothing, when the report cannot be built", async () => {
    const host = hostWith("/tmp/r.pdf", json(201, { id: 1 }));
    await expect(exportReport("r", HEADERS, ROWS, "pdf")).rejects.toThrow("canvas too large");
    expect(host.calls).toEqual([]);
  });

  it("reports the phases of a long export in order", async () => {
    hostWith("/tmp/r.doc", json(201, { id: 1 }));
    const phases: string[] = [];
    await exportReport("r", HEADERS, ROWS, "word", {}, (progress) => phases.push(progress.phase));
    expect(phases).toEqual(["building", "saving", "uploading"]);
  });
});
