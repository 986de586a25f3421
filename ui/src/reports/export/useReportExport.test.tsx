import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../test/deferred";
import { FakeHost, json } from "../../test/fakeHost";
import { useReportExport, type ReportRequest } from "./useReportExport";

vi.mock("../pdf/pdfWriter", () => ({
  renderPdfReport: vi.fn(async () => {
    throw new Error("страница слишком велика");
  }),
}));

const REQUEST: ReportRequest = {
  baseName: "r",
  headers: ["Код"],
  rows: [["П-1"]],
  options: { uploadToServer: false },
};

afterEach(() => {
  delete window.webkit;
});

describe("useReportExport", () => {
  it("empties the line at the start and shows the text of the export that ends last", async () => {
    const saves = [deferred<string>(), deferred<string>()];
    let call = 0;
    new FakeHost().on("export_file_bytes", () => saves[call++].promise);
    const { result } = renderHook(() => useReportExport());

    let first!: Promise<void>;
    let second!: Promise<void>;
    act(() => {
      first = result.current.startExport("word", REQUEST);
    });
    await vi.waitFor(() => expect(call).toBe(1));
    expect(result.current.progress).toEqual({ phase: "saving" });
    act(() => {
      second = result.current.startExport("word", REQUEST);
    });
    await vi.waitFor(() => expect(call).toBe(2));

    await act(async () => {
      saves[1].resolve("/tmp/second.doc");
      await second;
    });
    expect(result.current.result).toBe("Файл сохранён: /tmp/second.doc");
    expect(result.current.progress).not.toBeNull();

    await act(async () => {
      saves[0].resolve("/tmp/first.doc");
      await first;
    });
    expect(result.current.result).toBe("Файл сохранён: /tmp/first.doc");
    expect(result.current.progress).toBeNull();
  });

  it("says that a report could not be built, and files nothing", async () => {
    const host = new FakeHost().on("api_upload_report", () => json(201, { id: 1 }));
    const { result } = renderHook(() => useReportExport());
    await act(() => result.current.startExport("pdf", { ...REQUEST, options: {} }));
    expect(result.current.result).toBe("Не удалось сформировать отчёт: страница слишком велика");
    expect(host.calls).toEqual([]);
  });
});
