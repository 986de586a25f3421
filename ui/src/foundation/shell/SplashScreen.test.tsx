import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost, json } from "../../test/fakeHost";
import { SplashScreen } from "./SplashScreen";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const never = () => new Promise<never>(() => undefined);

describe("SplashScreen", () => {
  it.each([
    ["answers", () => json(200, { status: "ok" }), "Система доступна"],
    [
      "answers 503",
      () => json(503, { detail: "down" }),
      "Сервер недоступен — проверьте подключение к интернету",
    ],
    [
      "cannot be reached",
      () => {
        throw new Error("Сеть недоступна: Couldn't connect to server");
      },
      "Сервер недоступен — проверьте подключение к интернету",
    ],
  ])("when the server %s it says so and ends 1200 ms after the check", async (_, answer, text) => {
    new FakeHost().onApi(answer);
    const onDone = vi.fn();
    render(<SplashScreen preload={never} onDone={onDone} />);
    expect(screen.getByTestId("splash-status")).toHaveTextContent("Подключение к серверу...");

    await advance(0);
    expect(screen.getByTestId("splash-status")).toHaveTextContent(text);
    await advance(1199);
    expect(onDone).not.toHaveBeenCalled();
    await advance(1);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("counts the pause from the end of a slow check", async () => {
    let answer: (() => void) | undefined;
    new FakeHost().on(
      "api_request",
      () => new Promise((resolve) => (answer = () => resolve(json(200, {})))),
    );
    const onDone = vi.fn();
    render(<SplashScreen preload={never} onDone={onDone} />);

    await advance(5000);
    expect(onDone).not.toHaveBeenCalled();
    answer?.();
    await advance(1199);
    expect(onDone).not.toHaveBeenCalled();
    await advance(1);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("starts the catalog preload without waiting for it, and survives its failure", async () => {
    new FakeHost().onApi(() => json(200, {}));
    const preload = vi.fn(() => Promise.reject(new Error("Файл справочника ФККО не найден")));
    const onDone = vi.fn();
    render(<SplashScreen preload={preload} onDone={onDone} />);
    expect(preload).toHaveBeenCalled();

    await advance(1200);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("drops the check's result once it is gone", async () => {
    new FakeHost().onApi(() => json(200, {}));
    const onDone = vi.fn();
    const { unmount } = render(<SplashScreen preload={never} onDone={onDone} />);
    unmount();

    await advance(2400);
    expect(onDone).not.toHaveBeenCalled();
  });
});
