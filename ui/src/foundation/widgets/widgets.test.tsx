import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRef, useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { AlertBox } from "./AlertBox";
import { Button } from "./Button";
import { Card, CardContent, CardHeader, CardTitle } from "./Card";
import { ModalDialog } from "./ModalDialog";
import { ResetButton } from "./ResetButton";
import { Skeleton } from "./Skeleton";
import { StatusBadge } from "./StatusBadge";

describe("Button", () => {
  it.each([
    [{}, "default", "default"],
    [{ variant: "danger", size: "sm" }, "danger", "sm"],
    [{ variant: "ghost", size: "lg" }, "ghost", "lg"],
  ] as const)("with %j is drawn as %s in size %s", (props, variant, size) => {
    render(<Button {...props}>Сохранить</Button>);
    const button = screen.getByRole("button", { name: "Сохранить" });
    expect(button).toHaveAttribute("data-variant", variant);
    expect(button).toHaveAttribute("data-size", size);
    expect(button).toHaveClass("btn", `btn-${variant}`, `btn-size-${size}`);
  });

  it("passes native attributes and the ref through, and is not a submit button unless asked", () => {
    const ref = createRef<HTMLButtonElement>();
    render(
      <form>
        <Button ref={ref} title="Подсказка" className="extra" aria-describedby="x">
          Один
        </Button>
        <Button type="submit">Два</Button>
      </form>,
    );
    const first = screen.getByRole("button", { name: "Один" });
    expect(ref.current).toBe(first);
    expect(first).toHaveAttribute("type", "button");
    expect(first).toHaveAttribute("title", "Подсказка");
    expect(first).toHaveClass("extra");
    expect(screen.getByRole("button", { name: "Два" })).toHaveAttribute("type", "submit");
  });

  it("takes no clicks when disabled", async () => {
    const onClick = vi.fn();
    render(
      <Button disabled onClick={onClick}>
        Войти
      </Button>,
    );
    await userEvent.click(screen.getByRole("button", { name: "Войти" }));
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe("small widgets", () => {
  it("ResetButton reads Сброс and runs the screen's action", async () => {
    const onClick = vi.fn();
    render(<ResetButton onClick={onClick} />);
    await userEvent.click(screen.getByRole("button", { name: "Сброс" }));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button", { name: "Сброс" })).toHaveAttribute(
      "data-variant",
      "secondary",
    );
  });

  it("Skeleton is a busy status with a name", () => {
    render(<Skeleton className="tall" aria-label="Загрузка справочника" />);
    const skeleton = screen.getByRole("status", { name: "Загрузка справочника" });
    expect(skeleton).toHaveAttribute("aria-busy", "true");
    expect(skeleton).toHaveClass("skeleton", "tall");
  });

  it.each([
    ["error", "alert"],
    ["warning", "status"],
    ["success", "status"],
    ["info", "status"],
  ] as const)("AlertBox of kind %s has the class alert-%s and the role %s", (kind, role) => {
    render(<AlertBox kind={kind}>Текст</AlertBox>);
    expect(screen.getByRole(role)).toHaveClass(`alert-${kind}`);
    expect(screen.getByRole(role)).toHaveTextContent("Текст");
  });

  it.each([
    ["rejected", "Отклонён", "badge-rejected"],
    ["unknown", "unknown", "badge-default"],
  ])("StatusBadge of %s reads %s with %s", (status, label, badge) => {
    render(<StatusBadge status={status} />);
    expect(screen.getByText(label)).toHaveClass("badge", badge);
  });

  it("Card has its header, title as a heading and content", () => {
    render(
      <Card data-testid="card">
        <CardHeader>
          <CardTitle>Партии</CardTitle>
        </CardHeader>
        <CardContent>12</CardContent>
      </Card>,
    );
    expect(screen.getByRole("heading", { name: "Партии" })).toHaveClass("card-title");
    expect(screen.getByTestId("card")).toHaveClass("card");
  });
});

describe("ModalDialog", () => {
  function Harness({ onClose }: { onClose: () => void }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          Открыть
        </button>
        <ModalDialog
          open={open}
          title="Формат отчёта"
          description="Выберите формат файла"
          width="28rem"
          onClose={() => {
            onClose();
            setOpen(false);
          }}
          footer={<button type="button">Сохранить</button>}
        >
          <p>Тело</p>
        </ModalDialog>
      </>
    );
  }

  it("draws nothing and watches no key while closed", async () => {
    const onClose = vi.fn();
    render(<ModalDialog open={false} title="Скрыт" onClose={onClose} />);
    expect(screen.queryByRole("dialog")).toBeNull();
    await userEvent.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();
  });

  it("is a named, described modal dialog that takes the focus and gives it back", async () => {
    render(<Harness onClose={vi.fn()} />);
    const opener = screen.getByRole("button", { name: "Открыть" });
    await userEvent.click(opener);
    const dialog = screen.getByRole("dialog", { name: "Формат отчёта" });
    expect(dialog).toHaveAttribute("aria-modal", "true");
    expect(dialog).toHaveAccessibleDescription("Выберите формат файла");
    expect(dialog).toHaveStyle({ maxWidth: "28rem" });
    expect(dialog).toContainElement(document.activeElement as HTMLElement);
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(opener).toHaveFocus();
  });

  it("keeps Tab inside the panel", async () => {
    render(<Harness onClose={vi.fn()} />);
    await userEvent.click(screen.getByRole("button", { name: "Открыть" }));
    const dialog = screen.getByRole("dialog");
    for (let i = 0; i < 4; i += 1) {
      await userEvent.tab();
      expect(dialog).toContainElement(document.activeElement as HTMLElement);
    }
    await userEvent.tab({ shift: true });
    expect(dialog).toContainElement(document.activeElement as HTMLElement);
  });

  it.each([
    ["the overlay", 0],
    ["the cross", 1],
  ])("closes through %s", async (_label, index) => {
    const onClose = vi.fn();
    render(<Harness onClose={onClose} />);
    await userEvent.click(screen.getByRole("button", { name: "Открыть" }));
    await userEvent.click(screen.getAllByRole("button", { name: "Закрыть" })[index]);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("never closes itself: the caller decides", async () => {
    const onClose = vi.fn();
    render(
      <ModalDialog open title="Останусь" onClose={onClose}>
        <input aria-label="Поле" />
      </ModalDialog>,
    );
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("dialog", { name: "Останусь" })).toBeInTheDocument();
    expect(screen.queryByRole("contentinfo")).toBeNull();
  });
});
