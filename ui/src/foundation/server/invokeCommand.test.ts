import { describe, expect, it } from "vitest";
import { FakeHost } from "../../test/fakeHost";
import {
  byteArgument,
  CommandError,
  NO_HOST_TEXT,
  invokeCommand,
  isInsideHost,
} from "./invokeCommand";

describe("invokeCommand", () => {
  it("sends the command name with its argument record and resolves with the result", async () => {
    const host = new FakeHost().on("load_fkko_catalog", (args) => ({ echoed: args }));
    await expect(invokeCommand("load_fkko_catalog", { fileName: "a.json.gz" })).resolves.toEqual({
      echoed: { fileName: "a.json.gz" },
    });
    expect(host.calls).toEqual([{ command: "load_fkko_catalog", args: { fileName: "a.json.gz" } }]);
  });

  it.each([
    ["null for nothing", null],
    ["a plain number", 0],
    ["an empty text", ""],
  ])("resolves with %s unchanged", async (_label, value) => {
    new FakeHost().on("exit_app", () => value);
    await expect(invokeCommand("exit_app")).resolves.toBe(value);
  });

  it("rejects with a CommandError holding exactly the host's text", async () => {
    new FakeHost().on("open_document", () => {
      throw new Error("Не удалось открыть файл: нет такого файла");
    });
    const failure = await invokeCommand("open_document", { path: "/x" }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(CommandError);
    expect((failure as CommandError).message).toBe("Не удалось открыть файл: нет такого файла");
  });

  it("rejects with its own text when no host is there", async () => {
    expect(isInsideHost()).toBe(false);
    const failure = await invokeCommand("api_request").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(CommandError);
    expect((failure as CommandError).message).toContain(NO_HOST_TEXT);
    expect((failure as CommandError).message).toContain("api_request");
  });
});

describe("byteArgument", () => {
  // Longer than one chunk of the encoder without the engine's own, with every byte value.
  const bytes = Uint8Array.from({ length: 0x8000 * 2 + 5 }, (_, i) => (i * 7) % 256);

  it.each([
    ["a buffer", new Uint8Array([0, 127, 255]), "AH//"],
    ["a list", [0, 127, 255], "AH//"],
    ["nothing", new Uint8Array(), ""],
  ])("writes %s as base64", (_, given, expected) => {
    expect(byteArgument(given)).toBe(expected);
  });

  it("keeps every byte of a long file, with or without the engine's encoder", () => {
    const expected = Buffer.from(bytes).toString("base64");
    expect(byteArgument(bytes)).toBe(expected);
    const withNative = Object.assign(bytes.slice(), { toBase64: () => "native" });
    expect(byteArgument(withNative)).toBe("native");
  });
});
