import { act, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { clearRequestCache } from "../../foundation/server/serverFacade";
import { deferred } from "../../test/deferred";
import { FakeAccountingServer } from "../../test/fakeAccountingServer";
import { renderTabScreen } from "../../test/renderTabScreen";
import { controlTabScreens } from "../controlTabScreens";

const QueueTab = controlTabScreens.control.Screen;

/** The seeded server with a second batch in the queue: no code, no class, from the boiler house. */
function serverWithTwoInQueue() {
  const server = new FakeAccountingServer();
  server.store.batches.push({
    ...server.store.batches[0],
    id: 7,
    code: "",
    name: "Ветошь промасленная",
    fkko_code: "9 19 204 01 60 3",
    hazard_class: null,
    source_department: "Котельная",
  });
  return server;
}

async function showQueue(role: "ecologist" | "chief", server = new FakeAccountingServer()) {
  const tab = await renderTabScreen(QueueTab, { role, server, tabKey: "control" });
  await screen.findByRole("heading", { name: /Очередь классификации/ });
  return tab;
}

function decisionsSent(server: FakeAccountingServer) {
  return server.host
    .callsOf("api_request")
    .filter((call) => call.args.method === "PATCH")
    .map((call) => [call.args.path, JSON.parse(String(call.args.body))]);
}

/** Holds every decision request until the returned gate opens. */
function holdDecisions() {
  const gate = deferred<void>();
  const bridge = window.webkit!.messageHandlers!.ordavin!;
  const post = bridge.postMessage.bind(bridge);
  bridge.postMessage = async (message) => {
    if (message.args.method === "PATCH") await gate.promise;
    return post(message);
  };
  return gate;
}

/** Makes the queue's reads fail as a server error while `failing` is set. */
function failQueueReads() {
  const outage = { failing: true };
  const bridge = window.webkit!.messageHandlers!.ordavin!;
  const post = bridge.postMessage.bind(bridge);
  bridge.postMessage = async (message) => {
    if (outage.failing && message.args.path === "accounting/batches?status=accepted") {
      return { ok: false, status: 503, body: "" };
    }
    return post(message);
  };
  return outage;
}

describe("ClassificationScreen", () => {
  it("lists the accepted batches in six columns and finds one by its department alone", async () => {
    const tab = await showQueue("ecologist", serverWithTwoInQueue());
    expect(tab.server.requestsTo("accounting/batches?status=accepted")).toHaveLength(1);
    expect(screen.getByRole("heading", { name: "Очередь классификации (2)" })).toBeVisible();
    const headers = screen.getAllByRole("columnheader").map((cell) => cell.textContent);
    expect(headers).toEqual(["Код", "Название", "ФККО", "Кл.", "т", "Действия"]);
    const firstRow = screen.getAllByRole("row")[2];
    expect(
      within(firstRow)
        .getAllByRole("cell")
        .slice(0, 5)
        .map((cell) => cell.textContent),
    ).toEqual(["ПАР-001", "Осадок очистных сооружений", "7 22 200 01 39 4", "IV", "2.500"]);

    await tab.user.type(screen.getByRole("searchbox"), "  КОТЕЛЬ ");
    expect(screen.getByRole("heading", { name: "Очередь классификации (1)" })).toBeVisible();
    expect(screen.getByText("Ветошь промасленная")).toBeVisible();

    await tab.user.type(screen.getByRole("searchbox"), "ная");
    expect(screen.getByText("Партии не найдены")).toBeVisible();
    await tab.user.click(screen.getByRole("button", { name: "Сброс" }));
    expect(screen.getByRole("heading", { name: "Очередь классификации (2)" })).toBeVisible();
  });

  it("confirms a class with the trimmed conclusion, then shows the queue without the batch", async () => {
    const tab = await showQueue("ecologist");
    await tab.user.click(screen.getByRole("button", { name: "Подтвердить ПАР-001" }));
    const dialog = screen.getByRole("dialog", { name: "Классификация партии" });
    expect(dialog).toHaveTextContent("ПАР-001 — Осадок очистных сооружений");
    expect(dialog).toHaveTextContent("ФККО: 7 22 200 01 39 4");
    expect(within(dialog).getByRole("status", { name: "Класс опасности" })).toHaveTextContent(
      "IV — малоопасные",
    );

    const conclusion = within(dialog).getByRole("textbox", { name: "Заключение" });
    await tab.user.type(conclusion, "  аб  ");
    await tab.user.click(within(dialog).getByRole("button", { name: "Подтвердить" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Заключение — минимум 3 символа");
    expect(decisionsSent(tab.server)).toEqual([]);

    await tab.user.clear(conclusion);
    await tab.user.type(conclusion, "  абв  ");
    await tab.user.click(within(dialog).getByRole("button", { name: "Подтвердить" }));

    expect(decisionsSent(tab.server)).toEqual([
      ["accounting/batches/1/classify", { hazard_class: 4, classification_note: "абв" }],
    ]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(tab.refreshAll).toHaveBeenCalledTimes(1);
    expect(await screen.findByText("Очередь пуста")).toBeVisible();
    expect(screen.getByText("Партия ПАР-001 классифицирована")).toHaveClass("alert-success");
    expect(screen.getByRole("heading", { name: "Очередь классификации (0)" })).toBeVisible();
  });

  it("rejects with the trimmed reason after refusing a short one", async () => {
    const tab = await showQueue("ecologist");
    await tab.user.click(screen.getByRole("button", { name: "Отклонить ПАР-001" }));
    const dialog = screen.getByRole("dialog", { name: "Отклонение партии" });
    const reason = within(dialog).getByRole("textbox", { name: "Причина" });
    await tab.user.type(reason, " да ");
    await tab.user.click(within(dialog).getByRole("button", { name: "Отклонить" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent(
      "Причина отклонения — минимум 3 символа",
    );

    await tab.user.clear(reason);
    await tab.user.type(reason, "  Нет паспорта отхода ");
    await tab.user.click(within(dialog).getByRole("button", { name: "Отклонить" }));
    expect(decisionsSent(tab.server)).toEqual([
      ["accounting/batches/1/reject", { reason: "Нет паспорта отхода" }],
    ]);
    expect(await screen.findByText("Партия ПАР-001 отклонена")).toBeVisible();
    expect(tab.server.store.batches[0].status).toBe("rejected");
  });

  it("sends nothing for a batch without a hazard class, which the dialog shows as a dash", async () => {
    const tab = await showQueue("ecologist", serverWithTwoInQueue());
    await tab.user.click(screen.getByRole("button", { name: "Подтвердить P7" }));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByRole("status", { name: "Класс опасности" })).toHaveTextContent(
      /^—$/u,
    );
    expect(dialog).toHaveTextContent("— Ветошь промасленная");
    await tab.user.type(within(dialog).getByRole("textbox"), "Заключение эколога");
    await tab.user.click(within(dialog).getByRole("button", { name: "Подтвердить" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent(
      "У партии не указан класс опасности",
    );
    expect(decisionsSent(tab.server)).toEqual([]);
  });

  it("keeps the dialog and its text open on a failure, worded by the server or as a fixed text", async () => {
    const tab = await showQueue("ecologist");
    // Another ecologist decided meanwhile: the server refuses the second decision.
    tab.server.store.batches[0].status = "classified";
    await tab.user.click(screen.getByRole("button", { name: "Отклонить ПАР-001" }));
    const dialog = screen.getByRole("dialog");
    const reason = within(dialog).getByRole("textbox");
    await tab.user.type(reason, "Неполные документы");
    await tab.user.click(within(dialog).getByRole("button", { name: "Отклонить" }));

    const refused = "Партия ПАР-001 не ожидает классификации (статус: classified)";
    expect(await within(dialog).findByRole("alert")).toHaveTextContent(refused);
    const screenError = screen.getAllByRole("alert").find((alert) => !dialog.contains(alert));
    expect(screenError).toHaveTextContent(refused);
    expect(reason).toHaveValue("Неполные документы");
    expect(tab.refreshAll).not.toHaveBeenCalled();

    tab.server.up = false;
    await tab.user.click(within(dialog).getByRole("button", { name: "Отклонить" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent(/^Ошибка$/u);
    expect(screen.queryByText("Партия ПАР-001 отклонена")).toBeNull();
  });

  it("disables the decisions while one is in flight", async () => {
    const tab = await showQueue("ecologist", serverWithTwoInQueue());
    const gate = holdDecisions();
    await tab.user.click(screen.getByRole("button", { name: "Подтвердить ПАР-001" }));
    await tab.user.type(screen.getByRole("textbox", { name: "Заключение" }), "Подтверждаю");
    await tab.user.click(
      within(screen.getByRole("dialog")).getByRole("button", { name: "Подтвердить" }),
    );

    for (const name of ["Подтвердить P7", "Отклонить P7", "Отклонить ПАР-001"]) {
      expect(screen.getByRole("button", { name, hidden: true })).toBeDisabled();
    }
    expect(screen.getByRole("button", { name: "История P7", hidden: true })).toBeEnabled();
    await act(async () => gate.resolve());
    expect(await screen.findByText("Партия ПАР-001 классифицирована")).toBeVisible();
    expect(screen.getByRole("button", { name: "Отклонить P7" })).toBeEnabled();
    expect(decisionsSent(tab.server)).toHaveLength(1);
  });

  it("shows one history panel at a time, titled by code or by P and the id", async () => {
    const server = serverWithTwoInQueue();
    server.store.decisions.push({
      id: 9,
      batch_id: 1,
      operation_type: "classify",
      operation_at: "2026-03-02T09:15:42",
      notes: "",
      user_name: "Эколог",
      old_hazard_class: null,
      new_hazard_class: 4,
    });
    const tab = await showQueue("ecologist", server);

    await tab.user.click(screen.getByRole("button", { name: "История ПАР-001" }));
    const panel = await screen.findByRole("region", { name: "История классификации ПАР-001" });
    expect(await within(panel).findByText("Классификация · 2026-03-02T09:15")).toBeVisible();
    expect(within(panel).getByText("—")).toBeVisible();

    await tab.user.click(screen.getByRole("button", { name: "История P7" }));
    const other = await screen.findByRole("region", { name: "История классификации P7" });
    expect(within(other).getByText("Нет записей")).toBeVisible();
    expect(screen.queryByRole("region", { name: /ПАР-001/u })).toBeNull();

    server.up = false;
    clearRequestCache();
    await tab.user.click(screen.getByRole("button", { name: "История ПАР-001" }));
    expect(
      within(await screen.findByRole("region", { name: /ПАР-001/u })).getByText("Нет записей"),
    ).toBeVisible();
    await tab.user.click(screen.getByRole("button", { name: "Закрыть" }));
    expect(screen.queryByRole("region", { name: /История классификации/u })).toBeNull();
  });

  it("offers a chief the histories but neither decision", async () => {
    await showQueue("chief");
    expect(screen.getByRole("button", { name: "История ПАР-001" })).toBeVisible();
    expect(screen.queryByRole("button", { name: /Подтвердить|Отклонить/u })).toBeNull();
  });

  it("shows an empty queue when the first load fails and keeps the queue when a later one does", async () => {
    const server = new FakeAccountingServer();
    const outage = failQueueReads();
    const tab = await renderTabScreen(QueueTab, { role: "ecologist", server, tabKey: "control" });
    expect(await screen.findByText("Очередь пуста")).toBeVisible();
    expect(screen.queryByRole("alert")).toBeNull();

    outage.failing = false;
    tab.refresh();
    expect(await screen.findByText("ПАР-001")).toBeVisible();
    outage.failing = true;
    tab.refresh();
    expect(screen.getByLabelText("Обновление")).toBeVisible();
    await waitFor(() => expect(screen.queryByLabelText("Обновление")).toBeNull());
    expect(screen.getByText("ПАР-001")).toBeVisible();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
