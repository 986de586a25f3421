import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { ExportFormatId } from "../reportFormats";
import { ExportFormatDialog } from "./ExportFormatDialog";

function Harness({ onChoose }: { onChoose: (format: ExportFormatId) => void }) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Открыть
      </button>
      <ExportFormatDialog open={open} onClose={() => setOpen(false)} onChoose={onChoose} />
    </>
  );
}

describe("ExportFormatDialog", () => {
  it("offers the three forms in order with their hints", () => {
    render(<Harness onChoose={vi.fn()} />);
    const dialog = screen.getByRole("dialog", { name: "Формат экспорта" });
    expect(dialog).toHaveAccessibleDescription("Выберите, в каком виде сохранить данные");
    const choices = screen
      .getAllByRole("button")
      .filter((button) => button.hasAttribute("data-format"))
      .map((button) => button.textContent);
    expect(choices).toEqual(["ExcelТаблица .xlsx", "WordДокумент .doc", "PDFДокумент .pdf"]);
  });

  it.each(["excel", "word", "pdf"] as const)("reports %s and closes", async (format) => {
    const onChoose = vi.fn();
    const { container } = render(<Harness onChoose={onChoose} />);
    await userEvent.click(document.querySelector(`[data-format="${format}"]`)!);
    expect(onChoose).toHaveBeenCalledExactlyOnceWith(format);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(container).toBeInTheDocument();
  });

  it("closes without a choice by Escape, the cross and the overlay", async () => {
    const onChoose = vi.fn();
    render(<Harness onChoose={onChoose} />);
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    for (const which of [0, 1]) {
      await userEvent.click(screen.getByRole("button", { name: "Открыть" }));
      await userEvent.click(screen.getAllByRole("button", { name: "Закрыть" })[which]);
      expect(screen.queryByRole("dialog")).toBeNull();
    }
    expect(onChoose).not.toHaveBeenCalled();
  });
});
