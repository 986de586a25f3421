import { render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { TableCells, TableHead, type Column } from "./TableHead";

interface Lot {
  code: string;
  tons: number | null;
}

const COLUMNS: readonly Column<Lot>[] = [
  { header: "Код", width: "30%", cell: (lot) => lot.code, className: "lot-code" },
  {
    header: "Масса, т",
    headerClassName: "numeric",
    cell: (lot) => (lot.tons === null ? "—" : String(lot.tons)),
    draw: (text, lot) => <strong data-code={lot.code}>{text}</strong>,
  },
];

const LOTS: Lot[] = [
  { code: "ПАР-1", tons: 2.5 },
  { code: "ПАР-2", tons: null },
];

function LotTable({ contentClassName }: { contentClassName?: string }) {
  return (
    <table>
      <TableHead columns={COLUMNS} />
      <tbody>
        {LOTS.map((lot) => (
          <tr key={lot.code}>
            <TableCells columns={COLUMNS} row={lot} contentClassName={contentClassName} />
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function cellTexts() {
  return screen
    .getAllByRole("row")
    .slice(1)
    .map((row) =>
      within(row)
        .getAllByRole("cell")
        .map((cell) => cell.textContent),
    );
}

describe("TableHead and TableCells", () => {
  it("draw the header row, the widths given and the cells in column order", () => {
    const { container } = render(<LotTable />);

    const headers = screen.getAllByRole("columnheader");
    expect(headers.map((header) => header.textContent)).toEqual(["Код", "Масса, т"]);
    expect(headers.every((header) => header.getAttribute("scope") === "col")).toBe(true);
    expect(headers.map((header) => header.getAttribute("class"))).toEqual([null, "numeric"]);
    const widths = [...container.querySelectorAll("col")].map((col) => col.style.width);
    expect(widths).toEqual(["30%", ""]);

    expect(cellTexts()).toEqual([
      ["ПАР-1", "2.5"],
      ["ПАР-2", "—"],
    ]);
    const [code, tons] = within(screen.getAllByRole("row")[1]).getAllByRole("cell");
    expect(code).toHaveClass("lot-code");
    expect(code).toHaveAttribute("title", "ПАР-1");
    expect(within(tons).getByText("2.5")).toHaveAttribute("data-code", "ПАР-1");
  });

  it("wrap each cell's content in a titled block when a content class is given", () => {
    render(<LotTable contentClassName="clamp" />);

    const [code] = within(screen.getAllByRole("row")[2]).getAllByRole("cell");
    expect(code).not.toHaveAttribute("title");
    const block = code.firstElementChild;
    expect(block).toHaveClass("clamp");
    expect(block).toHaveAttribute("title", "ПАР-2");
    expect(cellTexts()[1]).toEqual(["ПАР-2", "—"]);
  });
});
