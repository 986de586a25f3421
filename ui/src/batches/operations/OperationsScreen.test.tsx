import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { clearRequestCache } from "../../foundation/server/serverFacade";
import { deferred } from "../../test/deferred";
import { json } from "../../test/fakeHost";
import { SELECTED_ORGANIZATION_KEY } from "../operations";
import { FakeBatchServer } from "../../test/fakeBatchServer";
import { OperationsScreen } from "./OperationsScreen";

let server: FakeBatchServer;

beforeEach(() => {
  clearRequestCache();
  server = new FakeBatchServer();
  server.organizations = [
    { id: 3, name: "ООО Переработка" },
    { id: 7, name: "АО Полигон" },
  ];
  server.batches = [
    { id: 1, code: "P1", name: "Брак", status: "rejected", volume_tons: 9 },
    { id: 2, code: "P2", name: "Масло", status: "accepted", volume_tons: 2, remaining_tons: 2 },
    { id: 4, code: "P4", name: "Шлам", status: "REJECTED", volume_tons: 5, organization_id: 7 },
  ];
  server.operations = [
    {
      id: 50,
      batch_id: 2,
      operation_at: "2026-12-01T08:00:00.123",
      operation_type: "export",
      quantity_tons: 0.5,
    },
  ];
});

const field = (label: string) => screen.getByLabelText(label) as HTMLSelectElement;
const postButton = () => screen.getByRole("button", { name: "Записать операцию" });

function figures(): string[] {
  return [...document.querySelectorAll(".batch-tile")].map((tile) => tile.textContent ?? "");
}

function historyRows(): string[][] {
  const table = screen.getByRole("table");
  return within(table)
    .getAllByRole("row")
    .slice(1)
    .map((row) =>
      within(row)
        .getAllByRole("cell")
        .map((cell) => cell.textContent ?? ""),
    );
}

function renderScreen() {
  render(<OperationsScreen refreshCounter={0} />);
  return userEvent.setup();
}

describe("OperationsScreen", () => {
  it("offers batches that are not rejected, picks the first and the remembered organization", async () => {
    window.localStorage.setItem(SELECTED_ORGANIZATION_KEY, "7abc");
    renderScreen();
    await waitFor(() =>
      expect(figures()).toEqual([
        "Поступило2.00 т",
        "Обработано0.00 т",
        "Утилизировано0.00 т",
        "Остаток2.00 т",
      ]),
    );
    expect(
      within(field("Партия"))
        .getAllByRole("option")
        .map((o) => o.textContent),
    ).toEqual(["P2 — Масло (Принят)", "P4 — Шлам (Отклонён)"]);
    expect(field("Организация").value).toBe("7");
    expect(historyRows()).toEqual([["2026-12-01T08:00", "Вывоз", "0.500"]]);
  });

  it("takes the organization of a bound batch over one chosen by hand and remembers it", async () => {
    const user = renderScreen();
    await waitFor(() => expect(field("Организация").value).toBe("3"));
    expect(window.localStorage.getItem(SELECTED_ORGANIZATION_KEY)).toBe("3");
    await user.selectOptions(field("Партия"), "4");
    await waitFor(() => expect(field("Организация").value).toBe("7"));
    expect(window.localStorage.getItem(SELECTED_ORGANIZATION_KEY)).toBe("7");
    await user.selectOptions(field("Организация"), "");
    expect(window.localStorage.getItem(SELECTED_ORGANIZATION_KEY)).toBe("7");
    await user.click(postButton());
    expect(screen.getByRole("alert")).toHaveTextContent("Выберите организацию");
  });

  it("shows the balance from the batch's record when the balance cannot be read", async () => {
    server.failing.add("GET balance");
    const user = renderScreen();
    await waitFor(() =>
      expect(figures()).toEqual([
        "Поступило2.00 т",
        "Обработано0.00 т",
        "Утилизировано0.00 т",
        "Остаток2.00 т",
      ]),
    );
    await user.selectOptions(field("Партия"), "4");
    await waitFor(() => expect(figures()[3]).toBe("Остаток5.00 т"));
  });

  it("posts the operation as typed and shows the server's fresh balance and history", async () => {
    const user = renderScreen();
    await waitFor(() => expect(figures()).toHaveLength(4));
    await user.selectOptions(field("Тип операции"), "disposal");
    await user.clear(screen.getByLabelText("Количество, т"));
    await user.type(screen.getByLabelText("Количество, т"), "0,25");
    await user.click(postButton());
    expect(await screen.findByText("Операция записана")).toBeInTheDocument();
    const [posted] = server.requests("POST", "accounting/operations");
    expect(JSON.parse(String(posted.args.body))).toEqual({
      batch_id: 2,
      operation_type: "disposal",
      quantity_tons: 0.25,
      organization_id: 3,
      notes: "",
    });
    await waitFor(() => expect(figures()[3]).toBe("Остаток1.75 т"));
    expect(historyRows()).toHaveLength(2);
    expect(screen.getByLabelText("Количество, т")).toHaveValue("0,25");
  });

  it.each([["0"], ["тонна"], ["-2"]])("refuses a quantity of %j", async (quantity) => {
    const user = renderScreen();
    await waitFor(() => expect(figures()).toHaveLength(4));
    await user.clear(screen.getByLabelText("Количество, т"));
    await user.type(screen.getByLabelText("Количество, т"), quantity);
    await user.click(postButton());
    expect(screen.getByRole("alert")).toHaveTextContent("Укажите количество в тоннах");
    expect(server.requests("POST", "accounting/operations")).toEqual([]);
  });

  it("shows the server's refusal and changes nothing", async () => {
    const user = renderScreen();
    await waitFor(() => expect(figures()).toHaveLength(4));
    await user.clear(screen.getByLabelText("Количество, т"));
    await user.type(screen.getByLabelText("Количество, т"), "5");
    await user.click(postButton());
    expect(await screen.findByRole("alert")).toHaveTextContent("Недостаточно остатка: 2.000 т");
    expect(screen.queryByText("Операция записана")).toBeNull();
    expect(figures()[3]).toBe("Остаток2.00 т");
  });

  it("rewords a refusal that names organization_id", async () => {
    server.host.onApi((method, path) => {
      if (method === "POST") return json(422, { detail: "organization_id is required" });
      if (path === "core/organizations") return json(200, server.organizations);
      if (path === "accounting/batches") return json(200, server.batches);
      return json(500, {});
    });
    const user = renderScreen();
    await waitFor(() => expect(figures()).toHaveLength(4));
    await user.click(postButton());
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Укажите организацию или привяжите партию к организации",
    );
  });

  it("disables the button while a posting is in flight, so a double click posts once", async () => {
    const answer = deferred<ReturnType<typeof json>>();
    const serverAnswer = server.host;
    const user = renderScreen();
    await waitFor(() => expect(figures()).toHaveLength(4));
    let posts = 0;
    serverAnswer.on("api_request", (args) => {
      if (args.method !== "POST") return json(200, []);
      posts += 1;
      return answer.promise;
    });
    await user.dblClick(postButton());
    expect(postButton()).toBeDisabled();
    await act(async () => answer.resolve(json(201, { id: 9 })));
    expect(await screen.findByText("Операция записана")).toBeInTheDocument();
    expect(posts).toBe(1);
    expect(postButton()).toBeEnabled();
  });

  it("warns and disables posting when no organization can be read", async () => {
    server.failing.add("GET organizations");
    renderScreen();
    expect(
      await screen.findByText(
        "Список организаций недоступен. Обратитесь к администратору сервера.",
      ),
    ).toBeInTheDocument();
    expect(postButton()).toBeDisabled();
  });
});
