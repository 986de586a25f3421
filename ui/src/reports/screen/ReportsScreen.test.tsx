import { act, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FakeAccountingServer } from "../../test/fakeAccountingServer";
import { json, sentBytes } from "../../test/fakeHost";
import { renderTabScreen } from "../../test/renderTabScreen";
import { reportsTabScreens } from "../reportsTabScreens";

const Screen = reportsTabScreens.reports.Screen;

/** Makes some server reads fail with a 500, leaving every other call to the fake server. */
function failReads(paths: readonly string[]) {
  const bridge = window.webkit!.messageHandlers!.ordavin!;
  const answer = bridge.postMessage.bind(bridge);
  bridge.postMessage = async (message) =>
    message.command === "api_request" && paths.includes(String(message.args.path))
      ? json(500, { detail: "Сбой сервера" })
      : answer(message);
}

function total(title: string): string {
  const card = screen.getByText(title).closest(".report-total") as HTMLElement;
  return card.querySelector(".report-total-value")!.textContent!;
}

function tableCodes(): string[] {
  const table = screen.getByRole("table");
  return within(table)
    .queryAllByRole("row")
    .slice(1)
    .map((row) => row.querySelector("td")!.textContent!);
}

async function showReports(server = new FakeAccountingServer()) {
  const rendered = await renderTabScreen(Screen, { role: "chief", server, tabKey: "reports" });
  await screen.findByText("Отчёт по партиям");
  return rendered;
}

describe("ReportsScreen", () => {
  it("narrows the register by status, period and text, with totals over the selection", async () => {
    const server = new FakeAccountingServer();
    // The server lists the newest batch first; the screen keeps its order.
    const all = server.store.batches.map((batch) => batch.code).reverse();
    const { user } = await showReports(server);
    const operations = total("Операций");
    expect(Number(operations)).toBe(server.store.operations.length);
    expect(tableCodes()).toEqual(all);
    expect(total("Партий")).toBe(String(all.length));

    await user.selectOptions(screen.getByRole("combobox", { name: "Статус" }), "Принят");
    const accepted = server.store.batches.filter((batch) => batch.status === "accepted");
    expect(tableCodes()).toEqual(accepted.map((batch) => batch.code).reverse());
    const tons = accepted.reduce((sum, batch) => sum + batch.received_grams / 1e6, 0);
    expect(total("Объём, т")).toBe(tons.toFixed(2));

    await user.type(screen.getByPlaceholderText("Поиск..."), "нет такой партии");
    expect(tableCodes()).toEqual([]);
    expect(total("Партий")).toBe("0");
    expect(total("Объём, т")).toBe("0.00");
    expect(total("Операций")).toBe(operations);

    await user.click(screen.getByRole("button", { name: "Сброс" }));
    expect(tableCodes()).toEqual(all);
    expect(screen.getByRole("combobox", { name: "Статус" })).toHaveValue("Все");
    expect(screen.getByPlaceholderText("Поиск...")).toHaveValue("");
  });

  it("exports the selection, files it as the register, and lists it at once", async () => {
    const server = new FakeAccountingServer();
    server.host.on("export_file_bytes", (args) => `/home/chief/${String(args.filename)}`);
    const { user, refresh } = await showReports(server);
    const before = server.store.reports.length;
    await user.selectOptions(screen.getByRole("combobox", { name: "Статус" }), "Принят");
    const day = server.store.batches.find((batch) => batch.status === "accepted")!.received_at;
    await user.type(screen.getByLabelText("С даты"), day.slice(0, 10));

    const batchReads = () =>
      server.host.callsOf("api_request").filter((call) => call.args.path === "accounting/batches")
        .length;
    const readsBefore = batchReads();
    await user.click(screen.getByRole("button", { name: "Экспорт и загрузка на сервер" }));
    await user.click(screen.getByRole("button", { name: /Word/ }));
    expect(screen.queryByRole("dialog")).toBeNull();

    const id = before + 1;
    const line = await screen.findByText(/Загружено на сервер/);
    expect(line.textContent).toMatch(
      new RegExp(
        `^Файл сохранён: /home/chief/ordavin-otchet-\\d{4}-\\d{2}-\\d{2}\\.doc · Загружено на сервер \\(#${id}\\)$`,
      ),
    );
    const [saved] = server.host.callsOf("export_file_bytes");
    const text = new TextDecoder().decode(sentBytes(saved.args.bytes));
    expect(text).toContain("<th>Код</th><th>Название</th><th>ФККО</th><th>Класс</th>");
    expect(text.match(/<tr><td>/g)).toHaveLength(tableCodes().length);
    const filed = server.store.reports.at(-1)!;
    expect(filed).toMatchObject({
      report_type: "batches_excel",
      date_from: day.slice(0, 10),
      date_to: null,
    });
    expect(filed.title).toMatch(/^Реестр партий Ordavin \d{4}-\d{2}-\d{2}$/);

    // The stored list is read again; the batch list comes from the cache.
    expect(await screen.findByText(`Отчёты на сервере (${before + 1})`)).toBeInTheDocument();
    expect(batchReads()).toBe(readsBefore);
    refresh();
    await waitFor(() => expect(batchReads()).toBe(readsBefore + 1));
    // Filters and the result line outlive the reload.
    expect(screen.getByRole("combobox", { name: "Статус" })).toHaveValue("Принят");
    expect(screen.getByText(/Загружено на сервер/)).toBeInTheDocument();
  });

  it("downloads a stored report, opens it and says so; a failed download gets the fixed text", async () => {
    const server = new FakeAccountingServer();
    server.store.reports.push({
      ...server.store.reports[0],
      id: 9,
      title: "",
      file_name: "",
      report_type: "operations_pdf",
    });
    const opened: unknown[] = [];
    server.host.on("open_document", (args) => {
      opened.push(args.path);
      return null;
    });
    const { user } = await showReports(server);
    const list = screen.getByRole("list", { name: "Отчёты на сервере" });
    const entries = within(list).getAllByRole("listitem");
    expect(entries[0]).toHaveTextContent(/^Отчёт #9Отчёт PDF · \d{2}\.\d{2}\.\d{4}Скачать$/);

    await user.click(within(entries[0]).getByRole("button", { name: /Скачать/ }));
    expect(await screen.findByText("Скачано: отчёт #9")).toBeInTheDocument();
    const [download] = server.host.callsOf("api_download_report");
    expect(download.args).toEqual({ reportId: 9, fileName: null });
    expect(opened).toHaveLength(1);

    server.store.reports.splice(0);
    await user.click(within(entries[1]).getByRole("button", { name: /Скачать/ }));
    expect(await screen.findByText("Не удалось скачать отчёт")).toBeInTheDocument();
    expect(screen.queryByText("Скачано: отчёт #9")).toBeNull();
  });

  it("shows an empty screen without a message when the first batch list fails", async () => {
    const server = new FakeAccountingServer();
    failReads(["accounting/batches"]);
    await showReports(server);
    expect(total("Партий")).toBe("0");
    expect(total("Объём, т")).toBe("0.00");
    expect(tableCodes()).toEqual([]);
    expect(
      screen.getByText(
        "Сохранённых отчётов пока нет. Экспортируйте таблицу — файл уйдёт на сервер.",
      ),
    ).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("counts 0 operations and no stored reports when those reads fail, and keeps data on a later failure", async () => {
    const server = new FakeAccountingServer();
    failReads(["reporting/dashboard", "reporting/reports"]);
    const { refresh } = await showReports(server);
    expect(total("Операций")).toBe("0");
    expect(screen.getByText("Отчёты на сервере (0)")).toBeInTheDocument();
    const codes = tableCodes();
    expect(codes.length).toBeGreaterThan(0);

    failReads(["accounting/batches"]);
    refresh();
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(tableCodes()).toEqual(codes);
  });
});
