import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { clearRequestCache } from "../../foundation/server/serverFacade";
import type { Batch } from "../../foundation/server/serverTypes";
import { deferred } from "../../test/deferred";
import { json } from "../../test/fakeHost";
import { readBatchMeta, writeBatchMeta } from "../batchMeta";
import { FakeBatchServer } from "../../test/fakeBatchServer";
import { BatchRegisterScreen } from "./BatchRegisterScreen";

const BATCHES: Batch[] = [
  {
    id: 1,
    code: "P1",
    name: "Масло отработанное",
    status: "rejected",
    fkko_code: "4 06 110 01 31 3",
    hazard_class: 3,
    volume: 250,
    volume_unit: "kg",
    volume_tons: 0.25,
    remaining_tons: 0.1,
    source_department: "Цех №2",
    composition: "  ",
    documents: [
      { id: 11, document_type: "reception_act", file_name: "Акт_P1.doc" },
      { id: 12, document_type: "confirming", file_name: null as unknown as string },
    ],
  },
  { id: 2, code: "P2", name: "Ёмкости", status: "accepted" },
  { id: 3, code: "P3", name: "Шлам", status: "accepted", source_department: "Склад" },
];

let server: FakeBatchServer;

beforeEach(() => {
  clearRequestCache();
  server = new FakeBatchServer();
  server.batches = structuredClone(BATCHES);
});

function renderRegister(search = "", canAttach = false) {
  const view = render(
    <BatchRegisterScreen refreshCounter={0} search={search} canAttach={canAttach} />,
  );
  const rerender = (next: string) =>
    view.rerender(<BatchRegisterScreen refreshCounter={0} search={next} canAttach={canAttach} />);
  return { rerender, user: userEvent.setup() };
}

function selectedCode(): string | null {
  const row = document.querySelector("tr.row-selected");
  return row?.querySelector("td")?.textContent ?? null;
}

const card = () => screen.getByText("Карточка партии").closest(".batch-panel") as HTMLElement;

describe("BatchRegisterScreen", () => {
  it("selects the first batch and follows the search, keeping a selection still listed", async () => {
    const { rerender, user } = renderRegister();
    await screen.findByRole("heading", { name: "Партии (3)" });
    expect(selectedCode()).toBe("P1");
    await user.click(screen.getByText("Шлам"));
    expect(selectedCode()).toBe("P3");

    rerender("  ПРИНЯТ ");
    expect(screen.getByRole("heading", { name: "Партии (2)" })).toBeInTheDocument();
    expect(selectedCode()).toBe("P3");

    rerender("ёмк");
    expect(selectedCode()).toBe("P2");

    rerender("нет такой");
    expect(screen.getByRole("heading", { name: "Партии (0)" })).toBeInTheDocument();
    expect(within(card()).getByText("Выберите партию")).toBeInTheDocument();

    rerender("");
    expect(selectedCode()).toBe("P1");
  });

  it("shows the batch's facts, composition from this PC and balance tiles", async () => {
    writeBatchMeta({ batchId: 1, batchCode: "P1", composition: " масло 90 % ", updatedAt: "x" });
    renderRegister();
    await screen.findByRole("heading", { name: "Партии (3)" });
    const facts = [...card().querySelectorAll(".batch-fact")].map((fact) => fact.textContent);
    expect(facts).toEqual([
      "Код: P1",
      "ФККО: 4 06 110 01 31 3",
      "Класс: III",
      "Статус: Отклонён",
      "Объём: 250 кг (0.250 т)",
      "Подразделение: Цех №2",
    ]);
    expect(within(card()).getByText("масло 90 %")).toBeInTheDocument();
    const tiles = [...card().querySelectorAll(".batch-tile")].map((tile) => tile.textContent);
    expect(tiles).toEqual(["Поступило0.25", "Обработано0", "Остаток0.10"]);
  });

  it("shows dashes for a batch without figures, department or composition", async () => {
    const { user } = renderRegister();
    await user.click(await screen.findByText("Ёмкости"));
    const tiles = [...card().querySelectorAll(".batch-tile")].map((tile) => tile.textContent);
    expect(tiles).toEqual(["Поступило—", "Обработано0", "Остаток—"]);
    expect(within(card()).getByText("Подразделение:").parentElement).toHaveTextContent(
      "Подразделение: —",
    );
    expect(within(card()).getByRole("region", { name: "Состав отходов" })).toHaveTextContent("—");
  });

  it("shows at most four classification entries, hides the section when the read fails", async () => {
    server.history.set(
      1,
      [1, 2, 3, 4, 5].map((id) => ({
        id,
        operation_type: "classify",
        operation_at: `2024-05-0${id}T10:30:00`,
        notes: id === 1 ? "Класс подтверждён" : null,
        user_name: id === 2 ? "Эколог" : null,
      })),
    );
    const { user } = renderRegister();
    const section = await screen.findByRole("region", { name: "Классификация" });
    const boxes = [...section.querySelectorAll(".batch-classification")].map((b) => b.textContent);
    expect(boxes).toEqual([
      "Классификация · 2024-05-01T10:30Класс подтверждён",
      "Классификация · 2024-05-02T10:30Эколог",
      "Классификация · 2024-05-03T10:30—",
      "Классификация · 2024-05-04T10:30—",
    ]);
    server.failing.add("GET history");
    await user.click(screen.getByText("Шлам"));
    await waitFor(() => expect(screen.queryByRole("region", { name: "Классификация" })).toBeNull());
  });
});

describe("BatchDocumentsPanel in the card", () => {
  it("lists server documents, downloads one and shows where it went", async () => {
    const { user } = renderRegister();
    const panel = await screen.findByRole("region", { name: "Документы" });
    expect(within(panel).getByText("На сервере:")).toBeInTheDocument();
    expect(within(panel).queryByText("Локальные копии на этом ПК:")).toBeNull();
    expect(panel).toHaveTextContent("Акт приёмки-передачи: Акт_P1.doc");
    await user.click(within(panel).getByRole("button", { name: "Документ #12" }));
    expect(await within(panel).findByText("Скачано с сервера: doc")).toBeInTheDocument();
    expect(server.host.callsOf("api_download_document")[0].args).toEqual({
      batchId: 1,
      docId: 12,
      fileName: null,
    });
    expect(server.host.callsOf("open_document")[0].args).toEqual({ path: "/downloads/doc" });
  });

  it("forms an act, then offers to form it again and opens the local copy", async () => {
    const { user } = renderRegister();
    await user.click(await screen.findByText("Ёмкости"));
    const panel = screen.getByRole("region", { name: "Документы" });
    expect(panel).toHaveTextContent(
      "Приемо-сдаточный акт и подтверждающие документы не прикреплены",
    );
    expect(within(panel).queryByRole("button", { name: "Прикрепить подтверждение" })).toBeNull();
    await user.click(
      within(panel).getByRole("button", { name: "Сформировать акт приёмки-передачи" }),
    );
    const message = await within(panel).findByText(/^Акт сохранён: Акт_P2_\d{12}\.doc$/);
    const name = message.textContent?.slice("Акт сохранён: ".length) ?? "";
    expect(readBatchMeta(2)?.actDocumentPath).toBe(`/documents/acts/${name}`);
    expect(within(panel).getByRole("button", { name: "Пересформировать акт" })).toBeEnabled();
    await user.click(within(panel).getByRole("button", { name: name }));
    expect(server.host.callsOf("open_document").at(-1)?.args).toEqual({
      path: `/documents/acts/${name}`,
    });
  });

  it.each([
    [json(201, { id: 5 }), "Документ прикреплён и отправлен на сервер: copy.pdf"],
    [json(413, { detail: "Файл больше 20 МБ" }), "Документ сохранён локально: copy.pdf"],
  ])("attaches a confirmation; the upload's answer decides the message", async (answer, text) => {
    server.host
      .on("open_file_dialog", () => "/home/op/scan.pdf")
      .on("api_upload_document", () => answer);
    const { user } = renderRegister("", true);
    await user.click(await screen.findByText("Шлам"));
    const panel = screen.getByRole("region", { name: "Документы" });
    await user.click(within(panel).getByRole("button", { name: "Прикрепить подтверждение" }));
    expect(await within(panel).findByText(text)).toBeInTheDocument();
    expect(panel).toHaveTextContent("Подтверждение: copy.pdf");
    expect(server.host.callsOf("store_batch_document")[0].args.batchCode).toBe("P3");
    expect(readBatchMeta(3)?.confirmingDocumentPath).toBe("/store/P3/copy.pdf");
  });

  it("reports an act the host failed to save in its own words", async () => {
    const text = "Не удалось сформировать акт";
    server.host.on("save_document_bytes", () => {
      throw new Error("EACCES /home/op/.local/share");
    });
    const { user } = renderRegister();
    const panel = await screen.findByRole("region", { name: "Документы" });
    await user.click(
      within(panel).getByRole("button", { name: "Сформировать акт приёмки-передачи" }),
    );
    expect(await within(panel).findByText(text)).toBeInTheDocument();
    expect(
      within(panel).getByRole("button", { name: "Сформировать акт приёмки-передачи" }),
    ).toBeEnabled();
  });

  it("shows the second batch's local copies after switching, never the first's", async () => {
    writeBatchMeta({
      batchId: 2,
      batchCode: "P2",
      actDocumentPath: "/a/Акт_P2.doc",
      updatedAt: "x",
    });
    writeBatchMeta({
      batchId: 3,
      batchCode: "P3",
      confirmingDocumentPath: "/c/P3.pdf",
      updatedAt: "x",
    });
    const { user } = renderRegister();
    await user.click(await screen.findByText("Ёмкости"));
    const panel = () => screen.getByRole("region", { name: "Документы" });
    expect(panel()).toHaveTextContent("Акт: Акт_P2.doc");
    await user.click(screen.getByText("Шлам"));
    expect(panel()).toHaveTextContent("Подтверждение: P3.pdf");
    expect(panel()).not.toHaveTextContent("Акт_P2.doc");
  });

  it("drops an act finished after another batch was chosen", async () => {
    const saved = deferred<string>();
    server.host.on("save_document_bytes", () => saved.promise);
    const { user } = renderRegister();
    const panel = () => screen.getByRole("region", { name: "Документы" });
    await user.click(await screen.findByText("Ёмкости"));
    await user.click(
      within(panel()).getByRole("button", { name: "Сформировать акт приёмки-передачи" }),
    );
    await user.click(screen.getByText("Шлам"));
    saved.resolve("/documents/acts/Акт_P2.doc");
    await waitFor(() =>
      expect(readBatchMeta(2)?.actDocumentPath).toBe("/documents/acts/Акт_P2.doc"),
    );
    expect(panel()).not.toHaveTextContent("Акт_P2.doc");
    expect(panel()).toHaveTextContent(
      "Приемо-сдаточный акт и подтверждающие документы не прикреплены",
    );
    expect(
      within(panel()).getByRole("button", { name: "Сформировать акт приёмки-передачи" }),
    ).toBeEnabled();
  });
});
