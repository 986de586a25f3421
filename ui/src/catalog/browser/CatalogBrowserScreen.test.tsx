import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { CatalogModel } from "../catalogModel";
import { CatalogBrowserScreen, type CatalogBrowserMode } from "./CatalogBrowserScreen";

function code(n: number, hazard: number) {
  const digits = `${String(n).padStart(10, "0")}${hazard}`;
  const printed = [1, 2, 3, 2, 2, 1]
    .reduce<string[]>((parts, size) => {
      const used = parts.join("").length;
      return [...parts, digits.slice(used, used + size)];
    }, [])
    .join(" ");
  return { code: `FKKO-${digits}`, fkko_code: printed };
}

function wasteType(n: number, name: string, extra: Record<string, string> = {}) {
  return {
    ...code(n, 4),
    name,
    hazard_class: 4,
    production: "Обрабатывающие производства",
    process: "Очистка сточных вод",
    aggregate_state: "Твёрдое",
    criterion: "р, э",
    document_basis: "Приказ № 242",
    recycling_technology: "Термическое обезвреживание",
    economic_note: "Оправдано при объёмах от 10 т в год",
    ...extra,
  };
}

const GROUP = {
  ...code(1, 0),
  name: "Отходы сельского хозяйства",
  hazard_class: null,
  production: "Сельское хозяйство",
  process: "Растениеводство",
  aggregate_state: "Не требует определения",
  criterion: "—",
  document_basis: "Приказ № 242",
  recycling_technology: "По видам отходов группы",
  economic_note: "По видам отходов группы",
};
const SLUDGE = wasteType(2, "Шлам очистки", { recycling_technology: "Обезвоживание шлама" });
const ASH = wasteType(3, "Зола угольная", { recycling_technology: "В строительные смеси" });
const MANY = Array.from({ length: 150 }, (_, i) => wasteType(100 + i, `Осадок вида ${i}`));
/** The operator subset: four fields per record. */
const BARE = { ...code(4, 3), name: "Ртутные лампы", hazard_class: 3 };

function modelOf(records: unknown[]) {
  const readFile = vi.fn(async () => JSON.stringify(records));
  const model = new CatalogModel({
    readFile,
    fetchWasteTypes: async () => [],
    fallbackTimeoutMs: 30000,
  });
  return { readFile, load: vi.fn(() => model.loadCatalog()) };
}

async function renderBrowser(
  mode: CatalogBrowserMode,
  records: unknown[],
  { isActive = true, refreshCounter = 0 } = {},
) {
  const source = modelOf(records);
  const view = render(
    <CatalogBrowserScreen
      mode={mode}
      refreshCounter={refreshCounter}
      isActive={isActive}
      load={source.load}
    />,
  );
  if (isActive) await screen.findByRole("table");
  return { ...source, ...view };
}

function rowOf(name: string) {
  // A name may be split by the marks of matched words.
  return screen
    .getByText((_, element) => element?.textContent === name, { selector: ".catalog-cell" })
    .closest("tr")!;
}

function cellTexts(row: HTMLElement) {
  return within(row)
    .getAllByRole("cell")
    .map((cell) => cell.textContent);
}

describe("CatalogBrowserScreen", () => {
  it.each([
    ["reference", "Справочник ФККО (3 из 3)"],
    ["recycling", "Технологии переработки (3 из 3)"],
  ] as const)("titles the %s mode with the counts", async (mode, title) => {
    await renderBrowser(mode, [GROUP, SLUDGE, ASH]);
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent(title);
    expect(screen.getByText(/Критерий отнесения: ф — по ФККО-2002/)).toBeInTheDocument();
  });

  it("shows every column, with dashes for a group record and for missing fields", async () => {
    await renderBrowser("reference", [GROUP, SLUDGE, BARE]);
    expect(cellTexts(rowOf(SLUDGE.name))).toEqual([
      "0 00 000 00 02 4",
      "Шлам очистки",
      "Обрабатывающие производства",
      "Очистка сточных вод",
      "Твёрдое",
      "IV",
      "расчётный метод (критерий 1); экспериментальный метод (критерий 2)",
      "Приказ № 242",
    ]);
    expect(cellTexts(rowOf(GROUP.name)).slice(5, 7)).toEqual(["—", "—"]);
    expect(cellTexts(rowOf(BARE.name))).toEqual([
      "0 00 000 00 04 3",
      "Ртутные лампы",
      "—",
      "—",
      "—",
      "III",
      "—",
      "—",
    ]);
  });

  it("limits a one-letter query on a long list to 80 rows", async () => {
    const user = userEvent.setup();
    await renderBrowser("reference", [GROUP, SLUDGE, ASH, ...MANY]);
    await user.type(screen.getByPlaceholderText("Поиск по коду ФККО или названию..."), "о");
    expect(await screen.findByText("Справочник ФККО (80 из 153)")).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent(
      "Найдено 153, показаны первые 80: уточните запрос",
    );

    await user.click(screen.getByRole("button", { name: "Сброс" }));
    expect(await screen.findByText("Справочник ФККО (153 из 153)")).toBeInTheDocument();
    expect(screen.getByPlaceholderText("Поиск по коду ФККО или названию...")).toHaveValue("");
  });

  it("keeps the table to the class of the pressed chip until it is pressed again or reset", async () => {
    const user = userEvent.setup();
    await renderBrowser("reference", [GROUP, SLUDGE, ASH, BARE]);
    const third = screen.getByRole("button", { name: "III" });
    await user.click(third);
    expect(third).toHaveAttribute("aria-pressed", "true");
    expect(await screen.findByText("Справочник ФККО (1 из 4)")).toBeInTheDocument();
    expect(rowOf(BARE.name)).toBeInTheDocument();

    await user.click(third);
    expect(await screen.findByText("Справочник ФККО (4 из 4)")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "IV" }));
    await user.type(screen.getByPlaceholderText("Поиск по коду ФККО или названию..."), "зола");
    expect(await screen.findByText("Справочник ФККО (1 из 4)")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Сброс" }));
    expect(await screen.findByText("Справочник ФККО (4 из 4)")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "IV" })).toHaveAttribute("aria-pressed", "false");
  });

  it("says when the query was read in the other layout, and marks the matched words", async () => {
    const user = userEvent.setup();
    await renderBrowser("reference", [GROUP, SLUDGE, ASH]);
    await user.type(screen.getByPlaceholderText("Поиск по коду ФККО или названию..."), "ikfv");
    expect(await screen.findByText("Справочник ФККО (1 из 3)")).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent(
      "Раскладка клавиатуры исправлена: показаны результаты для «шлам»",
    );
    const marked = rowOf(SLUDGE.name).querySelectorAll("mark");
    expect([...marked].map((mark) => mark.textContent)).toEqual(["Шлам"]);
  });

  it("builds only the rows near the visible part of a long list", async () => {
    await renderBrowser("reference", MANY);
    const rows = document.querySelectorAll("tr.fkko-virtual-row");
    expect(rows.length).toBeGreaterThan(0);
    expect(rows.length).toBeLessThan(MANY.length);
  });

  it("scrolls back to the first row when the query changes", async () => {
    const user = userEvent.setup();
    await renderBrowser("reference", MANY);
    const scroller = document.querySelector<HTMLElement>(".catalog-table-scroll")!;
    scroller.scrollTop = 4000;

    await user.type(screen.getByPlaceholderText("Поиск по коду ФККО или названию..."), "вида 1");
    expect(await screen.findByText(/Справочник ФККО \(61 из 150\)/)).toBeInTheDocument();
    expect(scroller.scrollTop).toBe(0);
  });

  it("keeps the recycling panel on a selection that a new query leaves out", async () => {
    const user = userEvent.setup();
    await renderBrowser("recycling", [GROUP, SLUDGE, ASH]);
    await user.click(rowOf(SLUDGE.name));
    expect(rowOf(SLUDGE.name)).toHaveClass("row-selected");

    await user.type(screen.getByPlaceholderText("Поиск по коду ФККО или названию..."), "зола");
    expect(await screen.findByText("Технологии переработки (1 из 3)")).toBeInTheDocument();
    const panel = screen.getByRole("region", { name: `${SLUDGE.fkko_code} — ${SLUDGE.name}` });
    expect(within(panel).getByText("Обезвоживание шлама")).toBeInTheDocument();
    expect(within(panel).getByText(SLUDGE.economic_note)).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Сброс" }));
    expect(await screen.findByText("Технологии переработки (3 из 3)")).toBeInTheDocument();
    expect(rowOf(SLUDGE.name)).toHaveClass("row-selected");
    expect(rowOf(ASH.name)).not.toHaveClass("row-selected");
  });

  it("keeps its query, selection and panel through a refresh", async () => {
    const user = userEvent.setup();
    const { load, rerender } = await renderBrowser("recycling", [GROUP, SLUDGE, ASH]);
    await user.type(screen.getByPlaceholderText("Поиск по коду ФККО или названию..."), "шлам");
    await user.click(rowOf(SLUDGE.name));

    await act(async () => {
      rerender(<CatalogBrowserScreen mode="recycling" refreshCounter={1} isActive load={load} />);
    });
    expect(load).toHaveBeenCalledTimes(2);
    expect(await screen.findByText("Технологии переработки (1 из 3)")).toBeInTheDocument();
    expect(rowOf(SLUDGE.name)).toHaveClass("row-selected");
    expect(
      screen.getByRole("region", { name: `${SLUDGE.fkko_code} — ${SLUDGE.name}` }),
    ).toBeTruthy();
  });

  it("says that nothing was found when a search finds nothing", async () => {
    const user = userEvent.setup();
    await renderBrowser("reference", [GROUP, SLUDGE, ASH]);
    expect(screen.queryByText("Ничего не найдено")).toBeNull();
    await user.type(screen.getByPlaceholderText("Поиск по коду ФККО или названию..."), "щебень");
    expect(await screen.findByText("Ничего не найдено")).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("(0 из 3)");
  });

  it("moves the selection and the focus with the arrow keys, and the panel with them", async () => {
    const user = userEvent.setup();
    await renderBrowser("recycling", [GROUP, SLUDGE, ASH]);
    await user.click(rowOf(GROUP.name));
    const steps: [string, string][] = [
      ["{ArrowDown}", SLUDGE.name],
      ["{ArrowDown}", ASH.name],
      ["{ArrowDown}", ASH.name],
      ["{ArrowUp}", SLUDGE.name],
    ];
    for (const [key, name] of steps) {
      await user.keyboard(key);
      expect(rowOf(name)).toHaveClass("row-selected");
      expect(rowOf(name)).toHaveFocus();
    }
    expect(
      screen.getByRole("region", { name: `${SLUDGE.fkko_code} — ${SLUDGE.name}` }),
    ).toBeTruthy();
  });

  it("shows a placeholder in place of the screen until the first load ends", () => {
    const load = vi.fn(() => new Promise<never>(() => undefined));
    render(<CatalogBrowserScreen mode="reference" refreshCounter={0} isActive load={load} />);
    expect(screen.getByRole("status", { name: "Загрузка справочника" })).toBeInTheDocument();
    expect(screen.queryByRole("table")).toBeNull();
  });

  it("keeps its rows dimmed, with a ring after the title, while a later load runs", async () => {
    const { load, rerender } = await renderBrowser("reference", [SLUDGE]);
    load.mockImplementation(() => new Promise(() => undefined));
    await act(async () => {
      rerender(<CatalogBrowserScreen mode="reference" refreshCounter={1} isActive load={load} />);
    });
    expect(screen.getByLabelText("Обновление")).toBeInTheDocument();
    expect(document.querySelector(".catalog-card")).toHaveAttribute("data-refreshing", "true");
    expect(rowOf(SLUDGE.name)).toBeInTheDocument();
    expect(screen.queryByRole("status", { name: "Загрузка справочника" })).toBeNull();
  });

  it("shows dashes in both panel blocks for an entry of the operator subset", async () => {
    const user = userEvent.setup();
    await renderBrowser("recycling", [BARE]);
    await user.click(rowOf(BARE.name));
    const panel = screen.getByRole("region", { name: `${BARE.fkko_code} — ${BARE.name}` });
    expect(within(panel).getAllByText("—")).toHaveLength(2);
  });

  it("only highlights the selected row in the reference mode", async () => {
    const user = userEvent.setup();
    await renderBrowser("reference", [GROUP, SLUDGE]);
    await user.click(rowOf(SLUDGE.name));
    expect(rowOf(SLUDGE.name)).toHaveAttribute("aria-selected", "true");
    expect(screen.queryByText("Технология переработки")).not.toBeInTheDocument();
  });

  it("shows a failed load above the search field with an empty table", async () => {
    const load = vi.fn(() => Promise.reject(new Error("Файл справочника ФККО не найден")));
    render(<CatalogBrowserScreen mode="reference" refreshCounter={0} isActive load={load} />);
    expect(await screen.findByRole("alert")).toHaveTextContent("Файл справочника ФККО не найден");
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("(0 из 0)");
  });

  it("loads only while its tab is in front, and again on a refresh", async () => {
    const { load, readFile, rerender } = await renderBrowser("reference", [SLUDGE], {
      isActive: false,
    });
    expect(load).not.toHaveBeenCalled();

    const props = { mode: "reference" as const, load };
    rerender(<CatalogBrowserScreen {...props} refreshCounter={0} isActive />);
    expect(await screen.findByText("Справочник ФККО (1 из 1)")).toBeInTheDocument();
    rerender(<CatalogBrowserScreen {...props} refreshCounter={1} isActive={false} />);
    rerender(<CatalogBrowserScreen {...props} refreshCounter={2} isActive={false} />);
    expect(load).toHaveBeenCalledTimes(1);
    await act(async () => {
      rerender(<CatalogBrowserScreen {...props} refreshCounter={2} isActive />);
    });
    expect(load).toHaveBeenCalledTimes(2);
    expect(readFile).toHaveBeenCalledTimes(1);
  });
});
