import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost, json } from "../../test/fakeHost";
import { reportReachability } from "../server/reachability";
import { useConnectionCheck } from "./useConnectionCheck";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** A host whose health answers are released by the test, one per check, in any order. */
function hostWithHeldAnswers() {
  const answers: ((up: boolean) => void)[] = [];
  new FakeHost().on(
    "api_request",
    () =>
      new Promise((resolve, reject) => {
        answers.push((up) => (up ? resolve(json(200, {})) : reject(new Error("Ошибка сети"))));
      }),
  );
  return answers;
}

describe("useConnectionCheck", () => {
  it("checks at once and then every 30000 ms", async () => {
    const answers = hostWithHeldAnswers();
    renderHook(() => useConnectionCheck());
    expect(answers).toHaveLength(1);
    await advance(29999);
    expect(answers).toHaveLength(1);
    await advance(1);
    expect(answers).toHaveLength(2);
  });

  it("turns off at once when a call cannot reach the server, on again at the next success", async () => {
    const answers = hostWithHeldAnswers();
    const { result } = renderHook(() => useConnectionCheck());
    answers[0](true);
    await advance(0);
    act(() => reportReachability(false));
    expect(result.current).toBe(false);
    act(() => reportReachability(true));
    expect(result.current).toBe(true);
  });

  it("drops a slow check's answer once a later check has reported", async () => {
    const answers = hostWithHeldAnswers();
    const { result } = renderHook(() => useConnectionCheck());
    await advance(30000);
    expect(answers).toHaveLength(2);

    answers[1](false);
    await advance(0);
    expect(result.current).toBe(false);
    answers[0](true);
    await advance(0);
    expect(result.current).toBe(false);
  });

  it("applies answers that come in the order the checks started", async () => {
    const answers = hostWithHeldAnswers();
    const { result } = renderHook(() => useConnectionCheck());
    expect(result.current).toBe(true);
    answers[0](false);
    await advance(0);
    expect(result.current).toBe(false);

    await advance(30000);
    answers[1](true);
    await advance(0);
    expect(result.current).toBe(true);
  });

  it("ignores an answer that arrives after the layout is gone and stops checking", async () => {
    const answers = hostWithHeldAnswers();
    const { result, unmount } = renderHook(() => useConnectionCheck());
    unmount();
    answers[0](false);
    await advance(90000);
    expect(result.current).toBe(true);
    expect(answers).toHaveLength(1);
  });
});
