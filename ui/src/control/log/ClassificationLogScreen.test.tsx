import { screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FakeAccountingServer } from "../../test/fakeAccountingServer";
import { sentBytes } from "../../test/fakeHost";
import { renderTabScreen } from "../../test/renderTabScreen";
import { controlTabScreens } from "../controlTabScreens";

const LogTab = controlTabScreens.classhistory.Screen;

function historyReads(server: FakeAccountingServer) {
  return server.host
    .callsOf("api_request")
    .filter((call) => String(call.args.path).endsWith("/classification-history")).length;
}

function bodyRows(): string[][] {
  return screen
    .getAllByRole("row")
    .slice(1)
    .map((row) =>
      within(row)
        .getAllByRole("cell")
        .map((cell) => cell.textContent ?? ""),
    );
}

describe("ClassificationLogScreen", () => {
  it("lists the classification and the rejection newest first and searches them", async () => {
    const server = new FakeAccountingServer(Date.parse("2026-03-10T12:00:00Z"));
    const tab = await renderTabScreen(LogTab, {
      role: "ecologist",
      server,
      tabKey: "classhistory",
    });
    await screen.findByRole("heading", { name: "Журнал классификации (2)" });

    expect(screen.getAllByRole("columnheader").map((cell) => cell.textContent)).toEqual([
      "Партия",
      "Дата",
      "Тип",
      "Было → Стало",
      "Примечание",
      "Пользователь",
    ]);
    const decided = server.store.decisions.map((decision) => decision.operation_at.slice(0, 16));
    expect(bodyRows()).toEqual([
      [
        "ПАР-002Отходы минеральных масел моторных",
        decided[0],
        "Классификация",
        "III → III",
        "Класс подтверждён паспортом отхода",
        "Эколог Тестовый",
      ],
      [
        "ПАР-004Лампы ртутные, утратившие потребительские свойства",
        decided[1],
        "Отклонение",
        "I → I",
        "Нет паспорта отхода",
        "Эколог Тестовый",
      ],
    ]);

    await tab.user.type(screen.getByRole("searchbox"), " паспорта ОТХОДА");
    expect(screen.getByRole("heading", { name: "Журнал классификации (1)" })).toBeVisible();
    await tab.user.clear(screen.getByRole("searchbox"));
    await tab.user.type(screen.getByRole("searchbox"), "эколог тест");
    expect(screen.getByRole("heading", { name: "Журнал классификации (2)" })).toBeVisible();
  });

  it("exports the rows shown after the search and files them as a classification report", async () => {
    const server = new FakeAccountingServer();
    server.host.on("export_file_bytes", (args) => `/home/eco/${String(args.filename)}`);
    const tab = await renderTabScreen(LogTab, {
      role: "ecologist",
      server,
      tabKey: "classhistory",
    });
    await screen.findByRole("heading", { name: "Журнал классификации (2)" });
    await tab.user.type(screen.getByRole("searchbox"), "Нет паспорта");
    const before = server.store.reports.length;

    await tab.user.click(screen.getByRole("button", { name: "Экспорт" }));
    await tab.user.click(screen.getByRole("button", { name: /Word/ }));

    const line = await screen.findByText(/Загружено на сервер/);
    expect(line.textContent).toMatch(
      /^Файл сохранён: \/home\/eco\/ordavin-zhurnal-\d{4}-\d{2}-\d{2}\.doc · Загружено на сервер/,
    );
    const [saved] = server.host.callsOf("export_file_bytes");
    const text = new TextDecoder().decode(sentBytes(saved.args.bytes));
    expect(text).toContain("<th>Партия</th><th>Название</th><th>Дата</th><th>Тип</th>");
    expect(text.match(/<tr><td>/g)).toHaveLength(1);
    expect(text).toContain(server.store.decisions[1].operation_at);
    expect(server.store.reports).toHaveLength(before + 1);
    expect(server.store.reports.at(-1)).toMatchObject({ report_type: "classification_excel" });
    expect(server.store.reports.at(-1)!.title).toMatch(/^Журнал классификации \d{4}-\d{2}-\d{2}$/);
  });

  it("loads only in front and takes the histories from the cache on a second opening", async () => {
    const server = new FakeAccountingServer();
    const tab = await renderTabScreen(LogTab, {
      role: "ecologist",
      server,
      tabKey: "classhistory",
    });
    tab.setActive(false);
    await screen.findByRole("heading", { name: "Журнал классификации (2)" });
    const afterFirst = server.host.callsOf("api_request").length;
    expect(historyReads(server)).toBe(3);

    tab.refresh();
    expect(server.host.callsOf("api_request")).toHaveLength(afterFirst);

    tab.setActive(true);
    await waitFor(() => expect(screen.queryByLabelText("Обновление")).toBeNull());
    expect(server.host.callsOf("api_request").length).toBeGreaterThan(afterFirst);
    const afterRefresh = server.host.callsOf("api_request").length;

    tab.setActive(false);
    tab.setActive(true);
    await waitFor(() => expect(screen.queryByLabelText("Обновление")).toBeNull());
    expect(server.host.callsOf("api_request")).toHaveLength(afterRefresh);
  });

  it("shows an empty log when the batch list fails on the first collection", async () => {
    const server = new FakeAccountingServer();
    const bridge = window.webkit!.messageHandlers!.ordavin!;
    const post = bridge.postMessage.bind(bridge);
    bridge.postMessage = async (message) =>
      message.args.path === "accounting/batches"
        ? { ok: false, status: 500, body: "" }
        : post(message);
    await renderTabScreen(LogTab, { role: "ecologist", server, tabKey: "classhistory" });
    expect(await screen.findByRole("heading", { name: "Журнал классификации (0)" })).toBeVisible();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
