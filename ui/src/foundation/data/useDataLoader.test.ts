import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { deferred, type Deferred } from "../../test/deferred";
import { CommandError } from "../server/invokeCommand";
import { useDataLoader } from "./useDataLoader";

/** A loader whose every run waits for the test to answer it. */
function controlledLoader() {
  const runs: Deferred<string>[] = [];
  const loader = vi.fn(() => {
    const run = deferred<string>();
    runs.push(run);
    return run.promise;
  });
  return { loader, runs };
}

function renderLoader(loader: () => Promise<string>, counter = 0, enabled = true) {
  return renderHook(({ counter, enabled }) => useDataLoader(loader, [counter], enabled), {
    initialProps: { counter, enabled },
  });
}

describe("useDataLoader", () => {
  it("loads at once, then refreshes on a new input while keeping its data", async () => {
    const { loader, runs } = controlledLoader();
    const view = renderLoader(loader);
    expect(view.result.current).toMatchObject({
      data: undefined,
      loading: true,
      refreshing: false,
    });

    await act(async () => runs[0].resolve("first"));
    expect(view.result.current).toMatchObject({ data: "first", loading: false, refreshing: false });

    view.rerender({ counter: 1, enabled: true });
    expect(view.result.current).toMatchObject({ data: "first", loading: false, refreshing: true });
    await act(async () => runs[1].resolve("second"));
    expect(view.result.current).toMatchObject({
      data: "second",
      loading: false,
      refreshing: false,
    });
    expect(loader).toHaveBeenCalledTimes(2);
  });

  it("after a failed first load shows loading again, not refreshing, and a success clears the error", async () => {
    const { loader, runs } = controlledLoader();
    const view = renderLoader(loader);
    await act(async () => runs[0].reject(new Error("Сервер недоступен")));
    expect(view.result.current).toMatchObject({
      data: undefined,
      loading: false,
      refreshing: false,
    });
    expect(view.result.current.error?.message).toBe("Сервер недоступен");

    view.rerender({ counter: 1, enabled: true });
    expect(view.result.current).toMatchObject({ loading: true, refreshing: false });
    await act(async () => runs[1].resolve("ok"));
    expect(view.result.current).toMatchObject({ data: "ok", error: undefined, loading: false });
  });

  it("keeps the data of the last success when a later load fails", async () => {
    const { loader, runs } = controlledLoader();
    const view = renderLoader(loader);
    await act(async () => runs[0].resolve("kept"));
    view.rerender({ counter: 1, enabled: true });
    await act(async () => runs[1].reject(new CommandError("Не удалось выполнить запрос: timeout")));
    expect(view.result.current).toMatchObject({ data: "kept", loading: false, refreshing: false });
    expect(view.result.current.error?.message).toBe("Не удалось выполнить запрос: timeout");
  });

  it.each([
    ["a text", "нет связи", "нет связи"],
    ["a number", 503, "503"],
  ])("turns a failure that is %s into an error with that message", async (_label, reason, text) => {
    const view = renderLoader(() => Promise.reject(reason));
    await waitFor(() => expect(view.result.current.error).toBeInstanceOf(Error));
    expect(view.result.current.error?.message).toBe(text);
  });

  it("applies only the newest run, whatever order the answers come in", async () => {
    const { loader, runs } = controlledLoader();
    const view = renderLoader(loader);
    view.rerender({ counter: 1, enabled: true });

    await act(async () => runs[0].resolve("stale"));
    expect(view.result.current).toMatchObject({ data: undefined, loading: true });

    await act(async () => runs[1].resolve("newest"));
    expect(view.result.current).toMatchObject({ data: "newest", loading: false });

    view.rerender({ counter: 2, enabled: true });
    view.rerender({ counter: 3, enabled: true });
    await act(async () => runs[3].resolve("latest"));
    await act(async () => runs[2].reject(new Error("superseded")));
    expect(view.result.current).toMatchObject({ data: "latest", error: undefined });
  });

  it("does not load while disabled and loads when enabled", async () => {
    const { loader, runs } = controlledLoader();
    const view = renderLoader(loader, 0, false);
    expect(view.result.current).toMatchObject({ loading: false, refreshing: false });
    expect(loader).not.toHaveBeenCalled();

    view.rerender({ counter: 0, enabled: true });
    expect(view.result.current.loading).toBe(true);
    await act(async () => runs[0].resolve("shown"));

    view.rerender({ counter: 0, enabled: false });
    expect(view.result.current).toMatchObject({ data: "shown", loading: false, refreshing: false });
    view.rerender({ counter: 1, enabled: false });
    expect(loader).toHaveBeenCalledTimes(1);
  });

  it("keeps a run going when the tab is left, and waits for it when the tab comes back", async () => {
    const { loader, runs } = controlledLoader();
    const view = renderLoader(loader);
    view.rerender({ counter: 0, enabled: false });
    expect(view.result.current).toMatchObject({ loading: false, refreshing: false });

    view.rerender({ counter: 0, enabled: true });
    expect(view.result.current).toMatchObject({ loading: true, refreshing: false });
    expect(loader).toHaveBeenCalledTimes(1);
    await act(async () => runs[0].resolve("catalog"));
    expect(view.result.current).toMatchObject({ data: "catalog", loading: false });
  });

  it("applies a run that ends while the tab is in the background", async () => {
    const { loader, runs } = controlledLoader();
    const view = renderLoader(loader);
    view.rerender({ counter: 0, enabled: false });
    await act(async () => runs[0].resolve("loaded"));
    expect(view.result.current).toMatchObject({ data: "loaded", loading: false });

    // Back in front: a new run refreshes over the data instead of showing the placeholder.
    view.rerender({ counter: 0, enabled: true });
    expect(view.result.current).toMatchObject({ data: "loaded", loading: false, refreshing: true });
  });

  it("starts a new run on return when the inputs changed in the background", async () => {
    const { loader, runs } = controlledLoader();
    const view = renderLoader(loader);
    view.rerender({ counter: 0, enabled: false });
    view.rerender({ counter: 1, enabled: false });
    view.rerender({ counter: 1, enabled: true });
    expect(loader).toHaveBeenCalledTimes(2);

    await act(async () => runs[0].resolve("before the refresh"));
    expect(view.result.current).toMatchObject({ data: undefined, loading: true });
    await act(async () => runs[1].resolve("after the refresh"));
    expect(view.result.current).toMatchObject({ data: "after the refresh", loading: false });
  });
});
