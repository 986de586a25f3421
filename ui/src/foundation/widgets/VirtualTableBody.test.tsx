import { act, render, screen } from "@testing-library/react";
import { useRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { VirtualTableBody, visibleWindow } from "./VirtualTableBody";

function Table({
  rowCount,
  renderRows,
  height,
}: {
  rowCount: number;
  renderRows: (start: number, end: number) => React.ReactNode;
  height: number;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  return (
    <div
      data-testid="scroller"
      ref={(element) => {
        scroller.current = element;
        if (element)
          Object.defineProperty(element, "clientHeight", { value: height, configurable: true });
      }}
    >
      <table>
        <VirtualTableBody
          rowCount={rowCount}
          columnCount={3}
          scrollContainer={scroller}
          renderRows={renderRows}
        />
      </table>
    </div>
  );
}

function rows(start: number, end: number) {
  return Array.from({ length: end - start }, (_, i) => (
    <tr key={start + i} className="fkko-virtual-row">
      <td>row {start + i}</td>
    </tr>
  ));
}

function builtRows(): string[] {
  return screen.queryAllByRole("cell").map((cell) => cell.textContent ?? "");
}

function spacers(container: HTMLElement): string[] {
  return [...container.querySelectorAll("tr.virtual-spacer")].map(
    (row) => `${(row as HTMLElement).style.height}/${row.getAttribute("aria-hidden")}`,
  );
}

async function scrollTo(top: number) {
  const scroller = screen.getByTestId("scroller");
  scroller.scrollTop = top;
  await act(async () => {
    scroller.dispatchEvent(new Event("scroll"));
    await new Promise((resolve) => requestAnimationFrame(resolve));
  });
}

describe("visibleWindow", () => {
  it.each([
    [0, 0, 600, 0, 0],
    [10, 0, 600, 0, 10],
    [5000, 100 * 72, 600, 92, 117],
    [5000, 0, 600, 0, 25],
    [5000, 0, 0, 0, 22],
    [5000, 4990 * 72, 600, 4982, 5000],
    [5000, 3 * 72 + 71, 600, 0, 25],
  ])("%i rows scrolled %i px in %i px give %i to %i", (count, top, height, start, end) => {
    expect(visibleWindow(count, 72, top, height)).toEqual({ start, end });
  });
});

describe("VirtualTableBody", () => {
  it("builds nothing for no rows, not even a spacer", () => {
    const { container } = render(<Table rowCount={0} renderRows={rows} height={600} />);
    expect(builtRows()).toEqual([]);
    expect(container.querySelectorAll("tbody tr")).toHaveLength(0);
  });

  it("builds all of ten rows without spacers", () => {
    const { container } = render(<Table rowCount={10} renderRows={rows} height={600} />);
    expect(builtRows()).toEqual(Array.from({ length: 10 }, (_, i) => `row ${i}`));
    expect(spacers(container)).toEqual([]);
  });

  it("scrolled to row 100 of 5000 builds rows 92 to 116 between two hidden spacers", async () => {
    const { container } = render(<Table rowCount={5000} renderRows={rows} height={600} />);
    expect(builtRows()).toHaveLength(25);
    await scrollTo(100 * 72);
    const built = builtRows();
    expect(built[0]).toBe("row 92");
    expect(built.at(-1)).toBe("row 116");
    expect(built).toHaveLength(25);
    expect(spacers(container)).toEqual([`${92 * 72}px/true`, `${(5000 - 117) * 72}px/true`]);
    const spacerCell = container.querySelector("tr.virtual-spacer td");
    expect(spacerCell?.getAttribute("colspan")).toBe("3");
  });

  it("computes once per frame however many scroll events come", async () => {
    const renderRows = vi.fn(rows);
    render(<Table rowCount={5000} renderRows={renderRows} height={600} />);
    renderRows.mockClear();
    const scroller = screen.getByTestId("scroller");
    await act(async () => {
      for (const top of [720, 1440, 2160, 7200]) {
        scroller.scrollTop = top;
        scroller.dispatchEvent(new Event("scroll"));
      }
      await new Promise((resolve) => requestAnimationFrame(resolve));
    });
    expect(renderRows.mock.calls.map(([start, end]) => `${start}-${end}`)).toEqual(["92-117"]);
  });

  it("follows a shorter list and stops listening when discarded", async () => {
    const view = render(<Table rowCount={5000} renderRows={rows} height={600} />);
    await scrollTo(100 * 72);
    view.rerender(<Table rowCount={3} renderRows={rows} height={600} />);
    const scroller = screen.getByTestId("scroller");
    scroller.scrollTop = 0;
    await scrollTo(0);
    expect(builtRows()).toEqual(["row 0", "row 1", "row 2"]);
    const remove = vi.spyOn(scroller, "removeEventListener");
    view.unmount();
    expect(remove).toHaveBeenCalledWith("scroll", expect.any(Function));
  });
});
