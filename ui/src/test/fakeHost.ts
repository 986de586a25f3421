import type { ApiResponse } from "../foundation/server/apiResponse";

/**
 * The bytes a command's `bytes` argument carries, read as the host reads them: base64 text or a
 * list of integers. Anything else is no bytes at all.
 */
export function sentBytes(value: unknown): Uint8Array {
  if (typeof value === "string") return Uint8Array.from(atob(value), (c) => c.charCodeAt(0));
  return Array.isArray(value) ? Uint8Array.from(value as number[]) : new Uint8Array();
}

/** One recorded call of a host command. */
export interface HostCall {
  command: string;
  args: Record<string, unknown>;
}

type Handler = (args: Record<string, unknown>) => unknown;

/**
 * A stand-in for the host's command bridge. Each command answers through a handler the test
 * sets; a handler that throws makes the call reject with the thrown error's text, as the host's
 * error replies do. Unknown commands reject like the real command table.
 */
export class FakeHost {
  readonly calls: HostCall[] = [];
  private readonly handlers = new Map<string, Handler>();

  constructor() {
    window.webkit = {
      messageHandlers: {
        ordavin: {
          postMessage: async ({ command, args }) => {
            this.calls.push({ command, args });
            const handler = this.handlers.get(command);
            if (!handler) throw new Error(`Command ${command} not found`);
            return handler(args);
          },
        },
      },
    };
  }

  on(command: string, handler: Handler): this {
    this.handlers.set(command, handler);
    return this;
  }

  /** Answers `api_request` calls with one handler over method, path and body. */
  onApi(handler: (method: string, path: string, body: unknown) => ApiResponse): this {
    return this.on("api_request", (args) =>
      handler(String(args.method), String(args.path), args.body),
    );
  }

  callsOf(command: string): HostCall[] {
    return this.calls.filter((call) => call.command === command);
  }
}

export function json(status: number, value: unknown): ApiResponse {
  return {
    ok: status >= 200 && status < 300,
    status,
    body: value === undefined ? "" : JSON.stringify(value),
  };
}
