import { screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { FakeAccountingServer } from "../../test/fakeAccountingServer";
import { renderTabScreen } from "../../test/renderTabScreen";
import { controlTabScreens } from "../controlTabScreens";

const DashboardTab = controlTabScreens.dashboard.Screen;

async function showDashboard(
  role: "ecologist" | "chief" | "admin",
  server = new FakeAccountingServer(),
) {
  const tab = await renderTabScreen(DashboardTab, { role, server, tabKey: "dashboard" });
  await screen.findByRole("heading", { name: "Панель управления отходами" });
  return tab;
}

function figure(title: string): string {
  const card = screen.getByText(title).closest(".figure-card") as HTMLElement;
  return within(card).getByText(/^\d+$/u).textContent ?? "";
}

function tiles(): string[] {
  return screen
    .getAllByRole("listitem")
    .map((tile) => [...tile.children].map((part) => part.textContent).join(" "));
}

/** Makes the reads of one path fail as a server error while `failing` is set. */
function failReadsOf(path: string) {
  const outage = { failing: true };
  const bridge = window.webkit!.messageHandlers!.ordavin!;
  const post = bridge.postMessage.bind(bridge);
  bridge.postMessage = async (message) =>
    outage.failing && message.args.path === path
      ? { ok: false, status: 500, body: "" }
      : post(message);
  return outage;
}

describe("DashboardScreen", () => {
  it("shows the server's counts, the total and the eight status tiles", async () => {
    const server = new FakeAccountingServer();
    server.store.batches.push({ ...server.store.batches[0], id: 5, code: "X", status: "Accepted" });
    await showDashboard("ecologist", server);
    // The server counts the exact "accepted": the capitalised one is not pending there either.
    expect([figure("Очередь классификации"), figure("Просрочено хранение")]).toEqual(["1", "1"]);
    expect(figure("Всего партий")).toBe("5");
    expect(tiles()).toEqual([
      "Принят 2",
      "Классифицирован 1",
      "Подтверждён 0",
      "В обработке 1",
      "Завершён 0",
      "Зарегистрирован 0",
      "Проверен 0",
      "Отклонён 1",
    ]);
  });

  it("works pending and overdue out from the list when the summary fails", async () => {
    const server = new FakeAccountingServer();
    failReadsOf("reporting/dashboard");
    server.store.batches.push({ ...server.store.batches[0], id: 5, code: "X", status: "archived" });
    await showDashboard("chief", server);
    // Two batches past their 72 hours: the processing one and the rejected one.
    expect(figure("Очередь классификации")).toBe("1");
    expect(figure("Просрочено хранение")).toBe("2");
    expect(figure("Всего партий")).toBe("5");
    expect(tiles().reduce((sum, tile) => sum + Number(tile.split(" ").at(-1)), 0)).toBe(4);
  });

  it("shows zeros when the first load fails and keeps the figures when a later one does", async () => {
    const server = new FakeAccountingServer();
    const outage = failReadsOf("accounting/batches");
    const tab = await showDashboard("admin", server);
    expect(figure("Всего партий")).toBe("0");
    expect(figure("Просрочено хранение")).toBe("0");
    expect(tiles().every((tile) => tile.endsWith(" 0"))).toBe(true);

    outage.failing = false;
    tab.refresh();
    await waitFor(() => expect(figure("Всего партий")).toBe("4"));
    outage.failing = true;
    tab.refresh();
    expect(screen.getByLabelText("Обновление")).toBeVisible();
    await waitFor(() => expect(screen.queryByLabelText("Обновление")).toBeNull());
    expect(figure("Всего партий")).toBe("4");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["ecologist", ["control", "history", "reports"]],
    ["chief", ["history", "reports"]],
    ["admin", ["history", "reports"]],
  ] as const)("opens for the %s the tabs %j", async (role, opened) => {
    const tab = await showDashboard(role);
    for (const title of ["Очередь классификации", "Просрочено хранение", "Всего партий"]) {
      const button = screen.queryByRole("button", { name: new RegExp(title, "u") });
      if (button) await tab.user.click(button);
      else await tab.user.click(screen.getByText(title));
    }
    expect(tab.openTab.mock.calls.map(([key]) => key)).toEqual(opened);
  });
});
