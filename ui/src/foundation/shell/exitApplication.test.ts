import { describe, expect, it, vi } from "vitest";
import { FakeHost } from "../../test/fakeHost";
import { exitApplication } from "./exitApplication";

describe("exitApplication", () => {
  it("asks the host to end the program and leaves the window to it", async () => {
    const host = new FakeHost().on("exit_app", () => new Promise(() => undefined));
    const close = vi.spyOn(window, "close").mockImplementation(() => undefined);
    exitApplication();
    await Promise.resolve();
    expect(host.callsOf("exit_app")).toEqual([{ command: "exit_app", args: {} }]);
    expect(close).not.toHaveBeenCalled();
  });

  it("closes the window when the interface runs without the host", () => {
    const close = vi.spyOn(window, "close").mockImplementation(() => undefined);
    exitApplication();
    expect(close).toHaveBeenCalledTimes(1);
  });
});
