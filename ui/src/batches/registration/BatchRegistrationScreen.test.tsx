import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { RegistrableItem } from "../../catalog";
import { clearRequestCache } from "../../foundation/server/serverFacade";
import { deferred } from "../../test/deferred";
import { json } from "../../test/fakeHost";
import { readBatchMeta } from "../batchMeta";
import { FakeBatchServer } from "../../test/fakeBatchServer";
import { BatchRegistrationScreen } from "./BatchRegistrationScreen";

const ENTRIES: RegistrableItem[] = [
  { id: 1, code: "a1", name: "Шлам нефтяной", fkko_code: "9 11 200 02 39 3", hazard_class: 3 },
  { id: 2, code: "a2", name: "Ртутные лампы", fkko_code: "4 71 101 01 52 1", hazard_class: 1 },
  {
    id: 3,
    code: "a3",
    name: "Группа без класса",
    fkko_code: "4 71 000 00 00 0",
    hazard_class: null,
  },
];

let server: FakeBatchServer;

beforeEach(() => {
  clearRequestCache();
  server = new FakeBatchServer();
  server.batches = [
    { id: 1, code: " p0012 ", name: "Старая" },
    { id: 2, code: "P-20", name: "Иная" },
  ];
  server.departments = [
    { id: 1, name: "Цех №1" },
    { id: 2, name: "Склад" },
  ];
});

function renderScreen(loadCatalog = () => Promise.resolve({ items: ENTRIES })) {
  const refreshAll = vi.fn();
  render(
    <BatchRegistrationScreen
      refreshCounter={0}
      isActive
      refreshAll={refreshAll}
      loadCatalog={loadCatalog}
    />,
  );
  return { refreshAll, user: userEvent.setup() };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const submitButton = () =>
  screen.getByRole("button", { name: /Зарегистрировать партию|Сохранение/ });

async function fillForm(user: ReturnType<typeof userEvent.setup>) {
  await user.click(await screen.findByText("Шлам нефтяной"));
  await user.clear(field("Объём"));
  await user.type(field("Объём"), "0,5");
  await user.selectOptions(field("Единица"), "м³");
  await user.clear(field("Срок хранения (ч)"));
  await user.type(field("Срок хранения (ч)"), "72ч");
  await user.selectOptions(field("Подразделение"), "Склад");
  await user.type(field("Состав отходов"), "  нефть, вода  ");
}

describe("BatchRegistrationScreen", () => {
  it("proposes the next code once data arrives and lists the registrable entries", async () => {
    renderScreen();
    await waitFor(() => expect(field("Код партии").value).toBe("P13"));
    expect(screen.getByRole("heading", { name: "Справочник ФККО (3 из 3)" })).toBeInTheDocument();
    expect(field("Единица").value).toBe("тонн");
    expect(field("Срок хранения (ч)").value).toBe("48");
    expect(field("Объём").value).toBe("1");
    expect(
      within(field("Подразделение"))
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual(["—", "Цех №1", "Склад"]);
    await userEvent.setup().type(screen.getByLabelText("Поиск по справочнику"), "ртут");
    await waitFor(() =>
      expect(screen.getByRole("heading", { name: "Справочник ФККО (1 из 3)" })).toBeInTheDocument(),
    );
  });

  it("registers with a document and the act in order, then resets and proposes the next code", async () => {
    server.host.on("open_file_dialog", () => "/home/op/скан счёта.pdf");
    const { refreshAll, user } = renderScreen();
    await waitFor(() => expect(field("Код партии").value).toBe("P13"));
    await fillForm(user);
    await user.click(screen.getByRole("button", { name: "Выбрать файл" }));
    expect(screen.getByText("скан счёта.pdf")).toBeInTheDocument();
    await user.click(submitButton());

    const success = await screen.findByText(/зарегистрирована/);
    expect(success.textContent).toMatch(
      /^Партия P13 зарегистрирована · Акт: Акт_P13_\d{12}\.doc · Документ: copy\.pdf$/,
    );
    const steps = server.host.calls
      .filter((call) => call.command !== "api_request" || call.args.method === "POST")
      .map(
        (call) =>
          `${call.command}${call.args.documentType ? `:${String(call.args.documentType)}` : ""}`,
      );
    expect(steps).toEqual([
      "open_file_dialog",
      "api_request",
      "store_batch_document",
      "api_upload_document:confirming",
      "save_document_bytes",
      "api_upload_document:reception_act",
    ]);
    const [create] = server.requests("POST", "accounting/batches");
    expect(create.args.body).toBe(
      JSON.stringify({
        code: "P13",
        name: "Шлам нефтяной",
        fkko_code: "9 11 200 02 39 3",
        hazard_class: 3,
        volume: 0.5,
        volume_unit: "m3",
        volume_tons: 0.75,
        storage_deadline_hours: 72,
        source_department: "Склад",
        composition: "нефть, вода",
      }),
    );
    expect(server.host.callsOf("store_batch_document")[0].args).toEqual({
      sourcePath: "/home/op/скан счёта.pdf",
      batchCode: "P13",
      docKind: "confirming",
    });
    const act = new TextDecoder().decode(
      Uint8Array.from(server.host.callsOf("save_document_bytes")[0].args.bytes as number[]),
    );
    expect(act).toContain("<p>Подтверждающий документ: copy.pdf</p>");
    expect(act).toContain("<p>Состав отходов: нефть, вода</p>");

    const id = server.batches.at(-1)?.id ?? -1;
    expect(readBatchMeta(id)).toMatchObject({
      batchId: id,
      batchCode: "P13",
      composition: "нефть, вода",
      confirmingDocumentPath: "/store/P13/copy.pdf",
      actDocumentPath: expect.stringMatching(/^\/documents\/acts\/Акт_P13_\d{12}\.doc$/),
    });

    await waitFor(() => expect(field("Код партии").value).toBe("P14"));
    expect(refreshAll).toHaveBeenCalledTimes(1);
    expect(field("Наименование").value).toBe("");
    expect(field("Состав отходов").value).toBe("");
    expect(screen.getByText("PDF, Word или изображение (до 20 МБ на сервере)")).toBeInTheDocument();
    expect(screen.getByRole("checkbox")).toBeChecked();
    expect([
      field("Объём").value,
      field("Единица").value,
      field("Срок хранения (ч)").value,
    ]).toEqual(["0,5", "м³", "72ч"]);
    expect(field("Подразделение").value).toBe("Склад");
  });

  it("shows Сохранение... on a disabled button while the server works", async () => {
    const answer = deferred<ReturnType<typeof json>>();
    server.host.onApi((method) => (method === "POST" ? answer.promise : json(200, [])) as never);
    const { user } = renderScreen();
    await user.click(await screen.findByText("Ртутные лампы"));
    await user.click(submitButton());
    expect(submitButton()).toBeDisabled();
    expect(submitButton()).toHaveTextContent("Сохранение...");
    await user.click(submitButton());
    answer.resolve(json(201, { id: 9, code: "P1" }));
    await screen.findByText(/^Партия P1 зарегистрирована/);
    expect(server.requests("POST", "accounting/batches")).toHaveLength(1);
    expect(submitButton()).toBeEnabled();
  });

  it.each([
    ["without a chosen entry", null, "1", "Выберите отход из справочника"],
    ["with a volume of 0", "Шлам нефтяной", "0", "Укажите корректный объём"],
    ["with a negative volume", "Шлам нефтяной", "-1", "Укажите корректный объём"],
    ["with letters for a volume", "Шлам нефтяной", "много", "Укажите корректный объём"],
  ])("refuses to submit %s", async (_, entry, volume, message) => {
    const { user } = renderScreen();
    await screen.findByText("Шлам нефтяной");
    if (entry) await user.click(screen.getByText(entry));
    await user.clear(field("Объём"));
    await user.type(field("Объём"), volume);
    await user.click(submitButton());
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(server.requests("POST", "accounting/batches")).toEqual([]);
  });

  it("keeps the selection when an entry without a hazard class is clicked", async () => {
    const { user } = renderScreen();
    await user.click(await screen.findByText("Шлам нефтяной"));
    await user.click(screen.getByText("Группа без класса"));
    expect(screen.getByRole("alert")).toHaveTextContent("Выберите отход с классом опасности I–V");
    expect(field("Наименование").value).toBe("Шлам нефтяной");
    await user.click(screen.getByText("Ртутные лампы"));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("refused by the server, shows its text and stores nothing", async () => {
    server.failing.add("POST batches");
    const { refreshAll, user } = renderScreen();
    await user.click(await screen.findByText("Шлам нефтяной"));
    await user.click(submitButton());
    expect(await screen.findByRole("alert")).toHaveTextContent("Партия с таким кодом уже есть");
    expect(window.localStorage.length).toBe(0);
    expect(refreshAll).not.toHaveBeenCalled();
    expect(field("Наименование").value).toBe("Шлам нефтяной");
  });

  it("stops with Ошибка регистрации when the copy fails, the batch staying on the server", async () => {
    server.host
      .on("open_file_dialog", () => "/home/op/a.pdf")
      .on("store_batch_document", () => {
        throw new Error("Нет места на диске /home/op/.local");
      });
    const { refreshAll, user } = renderScreen();
    await waitFor(() => expect(field("Код партии").value).toBe("P13"));
    await user.click(await screen.findByText("Шлам нефтяной"));
    await user.click(screen.getByRole("button", { name: "Выбрать файл" }));
    await user.click(submitButton());
    expect(await screen.findByRole("alert")).toHaveTextContent(/^Ошибка регистрации$/);
    expect(server.batches).toHaveLength(3);
    expect(window.localStorage.length).toBe(0);
    expect(server.host.callsOf("save_document_bytes")).toEqual([]);
    expect(field("Код партии").value).toBe("P13");
    expect(field("Наименование").value).toBe("Шлам нефтяной");
    expect(refreshAll).not.toHaveBeenCalled();
  });

  it.each([
    [
      "the act cannot be saved",
      () =>
        server.host.on("save_document_bytes", () => {
          throw new Error("Диск заполнен");
        }),
      /^Партия P13 зарегистрирована · Документ: copy\.pdf$/,
      false,
    ],
    [
      "both uploads fail",
      () => server.host.on("api_upload_document", () => json(500, { detail: "Сбой" })),
      /^Партия P13 зарегистрирована · Акт: Акт_P13_\d{12}\.doc · Документ: copy\.pdf$/,
      true,
    ],
  ])("still registers when %s", async (_, breakIt, message, hasAct) => {
    server.host.on("open_file_dialog", () => ["/home/op/a.pdf", "/home/op/b.pdf"]);
    breakIt();
    const { refreshAll, user } = renderScreen();
    await waitFor(() => expect(field("Код партии").value).toBe("P13"));
    await user.click(await screen.findByText("Шлам нефтяной"));
    await user.click(screen.getByRole("button", { name: "Выбрать файл" }));
    expect(screen.getByText("a.pdf")).toBeInTheDocument();
    await user.click(submitButton());
    expect((await screen.findByText(/зарегистрирована/)).textContent).toMatch(message);
    const meta = readBatchMeta(server.batches.at(-1)?.id ?? -1);
    expect(meta?.confirmingDocumentPath).toBe("/store/P13/copy.pdf");
    expect(meta?.actDocumentPath !== undefined).toBe(hasAct);
    expect(refreshAll).toHaveBeenCalledTimes(1);
  });

  it("without the act box writes the record without an act and makes no act", async () => {
    const { user } = renderScreen();
    await user.click(await screen.findByText("Ртутные лампы"));
    await user.click(screen.getByRole("checkbox"));
    await user.click(submitButton());
    expect((await screen.findByText(/зарегистрирована/)).textContent).toBe(
      "Партия P13 зарегистрирована",
    );
    expect(server.host.callsOf("save_document_bytes")).toEqual([]);
    const meta = readBatchMeta(server.batches.at(-1)?.id ?? -1);
    expect(meta).toEqual({ batchId: meta?.batchId, batchCode: "P13", updatedAt: meta?.updatedAt });
    expect(screen.getByRole("checkbox")).toBeChecked();
  });

  it("drops a picked document with the cross", async () => {
    server.host.on("open_file_dialog", () => "/x/y/scan.png");
    const { user } = renderScreen();
    await user.click(await screen.findByRole("button", { name: "Выбрать файл" }));
    await user.click(screen.getByRole("button", { name: "Убрать документ" }));
    expect(screen.queryByText("scan.png")).toBeNull();
  });

  it("shows a failed catalog load with empty counts, and P1 when the lists fail too", async () => {
    server.failing.add("GET batches");
    server.failing.add("GET departments");
    renderScreen(() => Promise.reject(new Error("Не удалось загрузить справочник ФККО")));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Не удалось загрузить справочник ФККО",
    );
    expect(screen.getByRole("heading", { name: "Справочник ФККО (0 из 0)" })).toBeInTheDocument();
    expect(field("Код партии").value).toBe("P1");
  });
});
