import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthProvider } from "../session/AuthProvider";
import { useAuth } from "../session/useAuth";
import { FakeAccountingServer, TEST_PASSWORD, TEST_USERS } from "../../test/fakeAccountingServer";
import { Shell } from "./Shell";
import { TABS } from "../session/roles";
import type { TabScreenProps, TabScreens } from "./tabScreen";
import { ThemeProvider } from "./ThemeProvider";

let server: FakeAccountingServer;
// Taken before the fake timers replace it: lets the process finish its turn, so that a promise
// rejection nobody handles is reported.
const realSetImmediate = globalThis.setImmediate;

beforeEach(() => {
  vi.useFakeTimers();
  // Testing Library advances fake timers only through a global named jest.
  vi.stubGlobal("jest", { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) });
  server = new FakeAccountingServer();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** A tab screen that shows its inputs and keeps a count of its own, to see it survive. */
function ProbeScreen({ label, refreshCounter, isActive, openTab, refreshAll }: TabScreenProps) {
  const [clicks, setClicks] = useState(0);
  const { setPendingTab } = useAuth();
  return (
    <section aria-label={`Экран ${label}`}>
      <p>Обновление {refreshCounter}</p>
      <p>{isActive ? "впереди" : "позади"}</p>
      <button type="button" onClick={() => setClicks((count) => count + 1)}>
        Нажато {clicks}
      </button>
      <button type="button" onClick={() => openTab("history")}>
        Открыть партии
      </button>
      <button type="button" onClick={() => setPendingTab("fkko")}>
        Запросить справочник
      </button>
      <button type="button" onClick={refreshAll}>
        Обновить всё
      </button>
    </section>
  );
}

/** Every tab shows the probe; the batch list has the header's search and control a scrolling pane. */
const probeScreens = Object.fromEntries(
  TABS.map((tab) => [tab.key, { Screen: ProbeScreen }]),
) as unknown as TabScreens;
const tabScreens: TabScreens = {
  ...probeScreens,
  history: {
    Screen: ProbeScreen,
    headerSearch: { label: "Поиск по партиям", placeholder: "Поиск по партиям..." },
  },
  control: { Screen: ProbeScreen, scrollingPane: true },
};

const preload = vi.fn(() => Promise.resolve());

async function startApp() {
  const user = userEvent.setup({ delay: null });
  render(
    <ThemeProvider>
      <AuthProvider>
        <Shell tabScreens={tabScreens} preloadCatalog={preload} />
      </AuthProvider>
    </ThemeProvider>,
  );
  await advance(1200);
  return user;
}

async function signIn(user: ReturnType<typeof userEvent.setup>, login: string, password: string) {
  await user.type(screen.getByLabelText("Логин"), login);
  await user.type(screen.getByLabelText("Пароль"), password);
  await user.keyboard("{Enter}");
  await advance(0);
}

function tabLabels() {
  return screen.getAllByRole("tab").map((tab) => tab.textContent);
}

function sideBarLabels() {
  const bar = screen.getByRole("navigation", { name: "Разделы" });
  return within(bar)
    .getAllByRole("button")
    .map((button) => button.getAttribute("aria-label"));
}

describe("Shell", () => {
  it("goes from the splash to the login screen and starts the catalog preload", async () => {
    await startApp();
    expect(preload).toHaveBeenCalled();
    expect(screen.getByRole("heading", { name: "Вход в систему" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Войти в систему" })).toBeEnabled();
  });

  it.each([
    ["operator", ["Регистрация", "Партии"]],
    [
      "chief",
      ["Обзор", "Партии", "Операции", "Отчёты", "Справочник ФККО", "Технологии переработки"],
    ],
    [
      "ecologist",
      [
        "Обзор",
        "Партии",
        "Отчёты",
        "Классификация",
        "Журнал классификации",
        "Справочник ФККО",
        "Технологии переработки",
      ],
    ],
    ["admin", ["Обзор", "Партии", "Отчёты", "Справочник ФККО", "Технологии переработки"]],
    ["manager", ["Партии"]],
  ])("signs a %s in to exactly the tabs %j, the first one active", async (role, labels) => {
    const account = TEST_USERS.find((candidate) => candidate.role === role)!;
    const user = await startApp();
    await signIn(user, `  ${account.email} `, TEST_PASSWORD);

    expect(screen.getByText(account.full_name)).toBeInTheDocument();
    expect(tabLabels()).toEqual(labels);
    expect(sideBarLabels()).toEqual([...labels, "Выход"]);
    expect(screen.getByRole("tab", { selected: true })).toHaveTextContent(labels[0]);
    expect(screen.getAllByRole("tabpanel")).toHaveLength(1);
    expect(screen.getByRole("region", { name: `Экран ${labels[0]}` })).toBeInTheDocument();
  });

  it.each([
    ["a wrong password", "chief@test.ru", "не тот", "Неверный логин или пароль"],
    ["a login of blanks", "   ", TEST_PASSWORD, "Введите логин и пароль"],
    ["a password of blanks", "chief@test.ru", "   ", "Введите логин и пароль"],
  ])("keeps the login screen with an error for %s", async (_, login, password, text) => {
    const user = await startApp();
    await signIn(user, login, password);

    expect(screen.getByRole("alert")).toHaveTextContent(text);
    expect(screen.getByLabelText("Логин")).toHaveValue(login);
    expect(screen.queryByRole("tablist")).not.toBeInTheDocument();
    expect(server.heldToken).toBeNull();
  });

  it("focuses the login field when the login screen shows and again after a failed sign-in", async () => {
    const user = await startApp();
    const login = screen.getByLabelText("Логин");
    expect(login).toHaveFocus();

    await signIn(user, "chief@test.ru", "не тот");
    expect(screen.getByRole("alert")).toBeInTheDocument();
    expect(login).toHaveFocus();
  });

  it.each([
    ["chief", "Начальник службы"],
    ["ecologist", "Эколог"],
    ["manager", "manager"],
  ])("shows a %s's role beside the name in the header", async (role, label) => {
    const account = TEST_USERS.find((candidate) => candidate.role === role)!;
    const user = await startApp();
    await signIn(user, account.email, TEST_PASSWORD);
    const header = screen.getByRole("banner");
    expect(within(header).getByText(account.full_name)).toBeInTheDocument();
    expect(within(header).getByText(label)).toBeInTheDocument();
  });

  it("reaches the content past a skip link and a tab strip that is one stop", async () => {
    const user = await startApp();
    await signIn(user, "chief@test.ru", TEST_PASSWORD);
    const stops: string[] = [];
    for (let i = 0; i < 5; i += 1) {
      await user.tab();
      stops.push(document.activeElement?.textContent?.trim() ?? "");
    }
    expect(stops).toEqual(["Перейти к содержимому", "", "Тёмная", "Обзор", "Нажато 0"]);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Нажато 0" }));

    await user.tab({ shift: true });
    await user.tab({ shift: true });
    await user.tab({ shift: true });
    await user.tab({ shift: true });
    expect(screen.getByRole("link", { name: "Перейти к содержимому" })).toHaveFocus();
    await user.keyboard("{Enter}");
    expect(screen.getByRole("main")).toHaveFocus();
  });

  it("moves between tabs with the arrow keys, Home and End, wrapping at the ends", async () => {
    const user = await startApp();
    await signIn(user, "admin@test.ru", TEST_PASSWORD);
    screen.getByRole("tab", { name: "Обзор" }).focus();
    const steps: [string, string][] = [
      ["{ArrowRight}", "Партии"],
      ["{ArrowRight}", "Отчёты"],
      ["{End}", "Технологии переработки"],
      ["{ArrowRight}", "Обзор"],
      ["{ArrowLeft}", "Технологии переработки"],
      ["{Home}", "Обзор"],
    ];
    for (const [key, label] of steps) {
      await user.keyboard(key);
      const tab = screen.getByRole("tab", { name: label });
      expect(tab).toHaveAttribute("aria-selected", "true");
      expect(tab).toHaveFocus();
      expect(screen.getByRole("region", { name: `Экран ${label}` })).toBeInTheDocument();
    }
    expect(
      screen.getAllByRole("tab").filter((tab) => tab.getAttribute("tabindex") === "0"),
    ).toHaveLength(1);
  });

  it("signs out without an unhandled rejection when the host cannot drop the token", async () => {
    const user = await startApp();
    await signIn(user, "admin@test.ru", TEST_PASSWORD);
    server.host.on("set_api_token", () => {
      throw new Error("Хост недоступен");
    });
    const rejections: unknown[] = [];
    const record = (reason: unknown) => rejections.push(reason);
    process.on("unhandledRejection", record);
    try {
      await user.click(screen.getByRole("button", { name: "Выход" }));
      await advance(0);
      await new Promise((resolve) => realSetImmediate(resolve));
    } finally {
      process.off("unhandledRejection", record);
    }
    expect(rejections).toEqual([]);
    expect(screen.getByRole("heading", { name: "Вход в систему" })).toBeInTheDocument();
  });

  it("disables the form while a sign-in is under way", async () => {
    const user = await startApp();
    server.host.on("api_request", () => new Promise(() => undefined));
    await signIn(user, "chief@test.ru", TEST_PASSWORD);

    expect(screen.getByLabelText("Логин")).toBeDisabled();
    expect(screen.getByLabelText("Пароль")).toBeDisabled();
    expect(screen.getByRole("button", { name: "Вход..." })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Выйти из программы" })).toBeDisabled();
  });

  it("sends one exit request however often the exit button is pressed", async () => {
    const user = await startApp();
    server.host.on("exit_app", () => new Promise(() => undefined));
    const exit = screen.getByRole("button", { name: "Выйти из программы" });

    await user.click(exit);
    await user.click(exit);
    expect(exit).toBeDisabled();
    expect(exit).toHaveTextContent("Завершение...");
    expect(server.host.callsOf("exit_app")).toHaveLength(1);
  });

  it("sends nothing for blank inputs", async () => {
    const user = await startApp();
    await signIn(user, " ", " ");
    expect(server.requestsTo("auth/login")).toHaveLength(0);
  });

  it("keeps tab screens alive while hidden and creates each on first opening", async () => {
    const user = await startApp();
    await signIn(user, "chief@test.ru", TEST_PASSWORD);

    await user.click(screen.getByRole("button", { name: "Нажато 0" }));
    await user.click(screen.getByRole("tab", { name: "Справочник ФККО" }));
    expect(screen.getAllByRole("tabpanel", { hidden: true })).toHaveLength(2);
    await user.click(screen.getByRole("button", { name: "Обзор" }));

    const dashboard = screen.getByRole("region", { name: "Экран Обзор" });
    expect(within(dashboard).getByRole("button", { name: "Нажато 1" })).toBeInTheDocument();
    expect(within(dashboard).getByText("впереди")).toBeInTheDocument();
    const hidden = screen.getByRole("region", { name: "Экран Справочник ФККО", hidden: true });
    expect(within(hidden).getByText("позади")).toBeInTheDocument();
    expect(hidden.closest("[role=tabpanel]")).toHaveAttribute("inert");
  });

  it("shows the search box only on the batch list, keeps its text, and clears it at sign-out", async () => {
    const user = await startApp();
    await signIn(user, "operator@test.ru", TEST_PASSWORD);
    expect(screen.queryByPlaceholderText("Поиск по партиям...")).not.toBeInTheDocument();

    await user.click(screen.getByRole("tab", { name: "Партии" }));
    await user.type(screen.getByPlaceholderText("Поиск по партиям..."), "ПАР-17");
    await user.click(screen.getByRole("tab", { name: "Регистрация" }));
    expect(screen.queryByPlaceholderText("Поиск по партиям...")).not.toBeInTheDocument();
    await user.click(screen.getByRole("tab", { name: "Партии" }));
    expect(screen.getByPlaceholderText("Поиск по партиям...")).toHaveValue("ПАР-17");

    await user.click(screen.getByRole("button", { name: "Выход" }));
    await advance(0);
    expect(screen.getByLabelText("Логин")).toHaveValue("");
    expect(server.heldToken).toBeNull();

    await signIn(user, "operator@test.ru", TEST_PASSWORD);
    expect(screen.getByRole("tab", { selected: true })).toHaveTextContent("Регистрация");
    await user.click(screen.getByRole("tab", { name: "Партии" }));
    expect(screen.getByPlaceholderText("Поиск по партиям...")).toHaveValue("");
  });

  it("lets a pane scroll as a whole only where its tab asks for it", async () => {
    const user = await startApp();
    await signIn(user, "ecologist@test.ru", TEST_PASSWORD);
    await user.click(screen.getByRole("tab", { name: "Классификация" }));

    expect(screen.getByRole("tabpanel", { name: "Классификация" })).toHaveClass("tab-pane-scroll");
    const overview = screen.getByRole("tabpanel", { name: "Обзор" });
    expect(overview).toHaveClass("tab-pane");
    expect(overview).not.toHaveClass("tab-pane-scroll");
  });

  it("opens a tab through openTab and through a pending tab request", async () => {
    const user = await startApp();
    await signIn(user, "chief@test.ru", TEST_PASSWORD);

    await user.click(screen.getByRole("button", { name: "Открыть партии" }));
    expect(screen.getByRole("tab", { selected: true })).toHaveTextContent("Партии");

    const history = screen.getByRole("region", { name: "Экран Партии" });
    await user.click(within(history).getByRole("button", { name: "Запросить справочник" }));
    expect(screen.getByRole("tab", { selected: true })).toHaveTextContent("Справочник ФККО");
  });

  it("falls back to the first tab when a pending tab is not among the user's tabs", async () => {
    const user = await startApp();
    await signIn(user, "operator@test.ru", TEST_PASSWORD);
    await user.click(screen.getByRole("tab", { name: "Партии" }));

    const history = screen.getByRole("region", { name: "Экран Партии" });
    await user.click(within(history).getByRole("button", { name: "Запросить справочник" }));
    expect(screen.getByRole("tab", { selected: true })).toHaveTextContent("Регистрация");
    expect(screen.queryByRole("region", { name: /Справочник/, hidden: true })).toBeNull();
  });

  it("advances the refresh counter every 60000 ms, emptying the cache and prefetching", async () => {
    const user = await startApp();
    await signIn(user, "chief@test.ru", TEST_PASSWORD);
    await user.click(screen.getByRole("tab", { name: "Партии" }));
    expect(server.requestsTo("accounting/batches")).toHaveLength(1);
    expect(screen.getAllByText("Обновление 0")).toHaveLength(2);

    await advance(59999);
    expect(screen.queryByText("Обновление 1")).not.toBeInTheDocument();
    await advance(1);
    expect(screen.getAllByText("Обновление 1")).toHaveLength(2);
    expect(server.requestsTo("accounting/batches")).toHaveLength(2);
    expect(server.requestsTo("core/departments")).toHaveLength(2);
  });

  it("refreshes every screen at once through refreshAll", async () => {
    const user = await startApp();
    await signIn(user, "ecologist@test.ru", TEST_PASSWORD);
    await user.click(screen.getByRole("tab", { name: "Отчёты" }));
    const reports = screen.getByRole("region", { name: "Экран Отчёты" });

    await user.click(within(reports).getByRole("button", { name: "Обновить всё" }));
    expect(screen.getAllByText("Обновление 1")).toHaveLength(2);
    expect(server.requestsTo("reporting/dashboard")).toHaveLength(2);
  });

  it("turns the connection line red when a check fails and green when one succeeds", async () => {
    const user = await startApp();
    await signIn(user, "admin@test.ru", TEST_PASSWORD);
    expect(screen.getByText("Система онлайн")).toBeInTheDocument();

    server.up = false;
    await advance(29999);
    expect(screen.getByText("Система онлайн")).toBeInTheDocument();
    await advance(1);
    expect(screen.getByText("Нет связи с сервером")).toBeInTheDocument();

    server.up = true;
    await advance(30000);
    expect(screen.getByText("Система онлайн")).toBeInTheDocument();
  });

  it("turns the line red as soon as a call cannot reach the server, green at the next success", async () => {
    const user = await startApp();
    await signIn(user, "ecologist@test.ru", TEST_PASSWORD);
    await user.click(screen.getByRole("tab", { name: "Отчёты" }));
    const reports = screen.getByRole("region", { name: "Экран Отчёты" });

    server.up = false;
    await user.click(within(reports).getByRole("button", { name: "Обновить всё" }));
    await advance(0);
    expect(screen.getByText("Нет связи с сервером")).toBeInTheDocument();

    server.up = true;
    await user.click(within(reports).getByRole("button", { name: "Обновить всё" }));
    await advance(0);
    expect(screen.getByText("Система онлайн")).toBeInTheDocument();
  });

  it("stops both timers at sign-out", async () => {
    const user = await startApp();
    await signIn(user, "admin@test.ru", TEST_PASSWORD);
    await user.click(screen.getByRole("button", { name: "Выход" }));
    await advance(0);
    const checks = server.requestsTo("core/health").length;
    const reads = server.requestsTo("accounting/batches").length;

    await advance(120000);
    expect(server.requestsTo("core/health")).toHaveLength(checks);
    expect(server.requestsTo("accounting/batches")).toHaveLength(reads);
  });
});
