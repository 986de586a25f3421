import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../test/deferred";
import { RequestCache } from "./requestCache";

describe("RequestCache", () => {
  let cache: RequestCache;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2025-03-01T10:00:00Z"));
    cache = new RequestCache();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("shares one load in flight between requesters of a key", async () => {
    const answer = deferred<string[]>();
    const loader = vi.fn(() => answer.promise);
    const first = cache.read("batches:{}", loader);
    const second = cache.read("batches:{}", loader);
    answer.resolve(["a"]);
    expect(await first).toEqual(["a"]);
    expect(await second).toBe(await first);
    expect(loader).toHaveBeenCalledTimes(1);
  });

  it("serves a stored value until its lifetime ends, then loads again without serving the old one", async () => {
    const fresh = deferred<string>();
    const loader = vi.fn().mockResolvedValueOnce("old").mockReturnValueOnce(fresh.promise);
    await cache.read("departments", loader);

    vi.advanceTimersByTime(11999);
    expect(await cache.read("departments", loader)).toBe("old");
    expect(loader).toHaveBeenCalledTimes(1);

    vi.advanceTimersByTime(1);
    const reload = cache.read("departments", loader);
    const joined = cache.read("departments", loader);
    expect(loader).toHaveBeenCalledTimes(2);
    fresh.resolve("new");
    expect(await reload).toBe("new");
    expect(await joined).toBe("new");
  });

  it("counts the lifetime from the end of the load", async () => {
    const answer = deferred<number>();
    const loader = vi.fn().mockReturnValueOnce(answer.promise).mockResolvedValue(2);
    const first = cache.read("k", loader, 1000);
    vi.advanceTimersByTime(5000);
    answer.resolve(1);
    await first;
    vi.advanceTimersByTime(999);
    expect(await cache.read("k", loader, 1000)).toBe(1);
  });

  it("does not cache a failure: every requester gets it and the next read loads at once", async () => {
    const answer = deferred<string>();
    const loader = vi.fn().mockReturnValueOnce(answer.promise).mockResolvedValue("ok");
    const first = cache.read("organizations", loader);
    const second = cache.read("organizations", loader);
    answer.reject(new Error("Сервер недоступен"));
    await expect(first).rejects.toThrow("Сервер недоступен");
    await expect(second).rejects.toThrow("Сервер недоступен");
    expect(cache.has("organizations")).toBe(false);
    expect(await cache.read("organizations", loader)).toBe("ok");
    expect(loader).toHaveBeenCalledTimes(2);
  });

  it("treats a loader that throws at once like a failed load", async () => {
    const loader = vi.fn(() => {
      throw new Error("broken");
    });
    await expect(cache.read("k", loader)).rejects.toThrow("broken");
    expect(cache.has("k")).toBe(false);
  });

  it.each([
    ["null", null],
    ["an empty record", {}],
    ["zero", 0],
  ])("serves a stored %s as a value until it expires", async (_label, value) => {
    const loader = vi.fn().mockResolvedValue(value);
    await cache.read("k", loader);
    expect(await cache.read("k", loader)).toEqual(value);
    expect(loader).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(12000);
    await cache.read("k", loader);
    expect(loader).toHaveBeenCalledTimes(2);
  });

  const keys = [
    "balance:1",
    "balance:12",
    "balance:105",
    "balance:2",
    "departments",
    'batches:{"status":"accepted"}',
    "batches:{}",
    "operations:all:",
    "operations:1:",
  ];

  it.each([
    [
      "balance:1",
      [
        "balance:2",
        "departments",
        'batches:{"status":"accepted"}',
        "batches:{}",
        "operations:all:",
        "operations:1:",
      ],
    ],
    [
      "batches:",
      [
        "balance:1",
        "balance:12",
        "balance:105",
        "balance:2",
        "departments",
        "operations:all:",
        "operations:1:",
      ],
    ],
    [
      "operations:",
      [
        "balance:1",
        "balance:12",
        "balance:105",
        "balance:2",
        "departments",
        'batches:{"status":"accepted"}',
        "batches:{}",
      ],
    ],
    ["nothing-matches", keys],
    ["", []],
    [undefined, []],
  ])("dropping the prefix %s keeps %j", async (prefix, kept) => {
    await Promise.all(keys.map((key) => cache.read(key, async () => key)));
    cache.invalidate(prefix);
    expect(keys.filter((key) => cache.has(key))).toEqual(kept);
  });

  it("drops loads in flight too, without cancelling them", async () => {
    const before = deferred<string>();
    const after = deferred<string>();
    const loader = vi.fn().mockReturnValueOnce(before.promise).mockReturnValueOnce(after.promise);
    const early = cache.read("batches:{}", loader);
    cache.invalidate("batches:");
    const late = cache.read("batches:{}", loader);
    expect(loader).toHaveBeenCalledTimes(2);

    before.resolve("before the drop");
    expect(await early).toBe("before the drop");
    expect(await cache.read("batches:{}", loader)).toBe("before the drop");

    after.resolve("after the drop");
    expect(await late).toBe("after the drop");
    expect(await cache.read("batches:{}", loader)).toBe("after the drop");
    expect(loader).toHaveBeenCalledTimes(2);
  });

  it("lets a failing load remove whatever entry its key holds when it ends", async () => {
    const before = deferred<string>();
    const loader = vi
      .fn()
      .mockReturnValueOnce(before.promise)
      .mockResolvedValueOnce("stored after the drop")
      .mockResolvedValueOnce("loaded again");
    const early = cache.read("k", loader);
    cache.invalidate();
    expect(await cache.read("k", loader)).toBe("stored after the drop");
    before.reject(new Error("late failure"));
    await expect(early).rejects.toThrow("late failure");
    expect(await cache.read("k", loader)).toBe("loaded again");
  });
});
