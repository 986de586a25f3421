import { describe, expect, it } from "vitest";
import { clearRequestCache } from "../foundation/server/serverFacade";
import type { Batch } from "../foundation/server/serverTypes";
import { FakeHost, json } from "../test/fakeHost";
import {
  batchComposition,
  batchMetaKey,
  fileNameOfPath,
  readBatchMeta,
  writeBatchMeta,
  type BatchMeta,
} from "./batchMeta";
import {
  documentKindLabel,
  downloadAndOpenBatchDocument,
  generateReceptionAct,
  pickConfirmingDocument,
  storeConfirmingDocument,
  tryUploadBatchDocument,
} from "./batchDocuments";

const NOW = new Date(Date.UTC(2026, 11, 14, 9, 5));
const BATCH: Batch = { id: 5, code: "П<5>", name: "Шлам" };
const META: BatchMeta = {
  batchId: 5,
  batchCode: "П<5>",
  confirmingDocumentPath: "/docs/скан.pdf",
  updatedAt: "2026-01-01T00:00:00.000Z",
};

describe("BatchMeta storage", () => {
  it("keeps the whole record under the batch's key, leaving absent fields out", () => {
    writeBatchMeta({ ...META, actDocumentPath: undefined, composition: "ил" });
    expect(window.localStorage.getItem("ordavin:batch-meta:5")).toBe(
      '{"batchId":5,"batchCode":"П<5>","confirmingDocumentPath":"/docs/скан.pdf","updatedAt":"2026-01-01T00:00:00.000Z","composition":"ил"}',
    );
    writeBatchMeta({ batchId: 5, batchCode: "", updatedAt: "x" });
    expect(readBatchMeta(5)).toEqual({ batchId: 5, batchCode: "", updatedAt: "x" });
  });

  it.each([
    ["missing", null],
    ["not JSON", "{"],
    ["JSON but not a record", "[1]"],
  ])("reads no record when the text is %s", (_, text) => {
    if (text !== null) window.localStorage.setItem(batchMetaKey(9), text);
    expect(readBatchMeta(9)).toBeUndefined();
  });

  it.each([
    [" ил ", undefined, "ил"],
    ["  ", " шлам ", "шлам"],
    [null, undefined, ""],
  ])("batchComposition of own %j and stored %j is %j", (own, stored, expected) => {
    writeBatchMeta({ batchId: 3, batchCode: "P3", composition: stored, updatedAt: "x" });
    expect(batchComposition(3, own)).toBe(expected);
  });

  it.each([
    ["/a/b/акт.doc", "акт.doc"],
    ["C:\\docs\\scan.pdf", "scan.pdf"],
    ["C:\\docs/mixed\\last.png", "last.png"],
    ["plain.txt", "plain.txt"],
    ["/folder/", ""],
    ["", ""],
  ])("fileNameOfPath(%j) is %j", (path, name) => {
    expect(fileNameOfPath(path)).toBe(name);
  });
});

describe("documentKindLabel", () => {
  it.each([
    ["reception_act", "Акт приёмки-передачи"],
    ["confirming", "Подтверждающий документ"],
    ["invoice", "Документ"],
    ["toString", "Документ"],
    [undefined, "Документ"],
  ])("%j reads %j", (type, label) => {
    expect(documentKindLabel(type)).toBe(label);
  });
});

describe("host operations", () => {
  it("asks the open dialog for one document of the listed kinds", async () => {
    const host = new FakeHost().on("open_file_dialog", () => "/home/u/скан.pdf");
    expect(await pickConfirmingDocument()).toBe("/home/u/скан.pdf");
    expect(host.calls).toEqual([
      {
        command: "open_file_dialog",
        args: {
          title: "Подтверждающий документ",
          filters: [
            { name: "Документы", extensions: ["pdf", "doc", "docx", "jpg", "jpeg", "png"] },
          ],
        },
      },
    ]);
  });

  it.each([
    [null, undefined],
    [["/a.pdf", "/b.pdf"], "/a.pdf"],
    [[], undefined],
  ])("takes %j from the dialog as %j", async (answer, path) => {
    new FakeHost().on("open_file_dialog", () => answer);
    expect(await pickConfirmingDocument()).toBe(path);
  });

  it("stores a copy as a confirming document", async () => {
    const host = new FakeHost().on("store_batch_document", () => "/store/P1/скан.pdf");
    expect(await storeConfirmingDocument("/home/u/скан.pdf", "P1")).toBe("/store/P1/скан.pdf");
    expect(host.calls[0].args).toEqual({
      sourcePath: "/home/u/скан.pdf",
      batchCode: "P1",
      docKind: "confirming",
    });
  });

  it.each([
    ["accepted", () => json(201, { id: 1 }), true],
    ["refused", () => json(413, { detail: "Файл больше 20 МБ" }), false],
    [
      "failed in the host",
      () => {
        throw new Error("Нет связи");
      },
      false,
    ],
  ])("an upload the server %s yields %s", async (_, answer, accepted) => {
    const host = new FakeHost().on("api_upload_document", answer);
    expect(await tryUploadBatchDocument(5, "/a.pdf", "confirming")).toBe(accepted);
    expect(host.calls[0].args).toEqual({
      batchId: 5,
      filePath: "/a.pdf",
      documentType: "confirming",
    });
  });

  it("downloads a server document and opens the downloaded file", async () => {
    const host = new FakeHost()
      .on("api_download_document", () => "/downloads/doc.pdf")
      .on("open_document", () => null);
    expect(await downloadAndOpenBatchDocument(5, 11, undefined)).toBe("/downloads/doc.pdf");
    expect(host.calls).toEqual([
      { command: "api_download_document", args: { batchId: 5, docId: 11, fileName: null } },
      { command: "open_document", args: { path: "/downloads/doc.pdf" } },
    ]);
  });
});

describe("generateReceptionAct", () => {
  it("saves the act as UTF-8 in the acts folder, records it, then uploads it", async () => {
    clearRequestCache();
    const host = new FakeHost()
      .on("save_document_bytes", () => "/acts/Акт_П_5__202612140905.doc")
      .on("api_upload_document", () => {
        expect(readBatchMeta(5)?.actDocumentPath).toBe("/acts/Акт_П_5__202612140905.doc");
        return json(500, { detail: "сбой" });
      });
    const path = await generateReceptionAct(BATCH, META, NOW);

    expect(path).toBe("/acts/Акт_П_5__202612140905.doc");
    expect(host.calls.map((call) => call.command)).toEqual([
      "save_document_bytes",
      "api_upload_document",
    ]);
    const save = host.calls[0].args;
    expect(save.filename).toBe("Акт_П_5__202612140905.doc");
    expect(save.subfolder).toBe("acts");
    const text = new TextDecoder("utf-8", { ignoreBOM: false }).decode(
      Uint8Array.from(save.bytes as number[]),
    );
    expect((save.bytes as number[]).slice(0, 3)).toEqual([...new TextEncoder().encode("<!D")]);
    expect(text).toContain("<p>Код партии: П&lt;5&gt;</p>");
    expect(text).toContain("<p>Подтверждающий документ: скан.pdf</p>");
    expect(host.calls[1].args).toMatchObject({ batchId: 5, documentType: "reception_act" });

    const stored = readBatchMeta(5);
    expect(stored).toEqual({ ...META, actDocumentPath: path, updatedAt: stored?.updatedAt });
    expect(stored?.updatedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(stored?.updatedAt).not.toBe(META.updatedAt);
  });

  it("fails without recording or uploading when the save fails", async () => {
    const host = new FakeHost().on("save_document_bytes", () => {
      throw new Error("Диск заполнен");
    });
    await expect(generateReceptionAct(BATCH, META, NOW)).rejects.toThrow("Диск заполнен");
    expect(readBatchMeta(5)).toBeUndefined();
    expect(host.callsOf("api_upload_document")).toEqual([]);
  });
});
