/** The host's reply channel as the web view exposes it: posting a message returns a promise. */
interface HostMessageHandler {
  postMessage(message: { command: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ordavin?: HostMessageHandler } };
  }
}

/** A host command that failed: it carries the host's own text and nothing else. */
export class CommandError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "CommandError";
  }
}

export const NO_HOST_TEXT = "Программа Ordavin недоступна: интерфейс открыт без неё";

function hostHandler(): HostMessageHandler | undefined {
  return typeof window === "undefined" ? undefined : window.webkit?.messageHandlers?.ordavin;
}

/** True when the interface runs inside the host's window rather than in a plain browser. */
export function isInsideHost(): boolean {
  return hostHandler() !== undefined;
}

function failureText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === "string") return reason;
  return String(reason);
}

/**
 * Calls a host command by name with its record of named arguments. Resolves with the command's
 * result (null for "nothing") and rejects with a `CommandError` holding the host's text.
 */
export async function invokeCommand<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const handler = hostHandler();
  if (!handler) throw new CommandError(`${NO_HOST_TEXT} (команда ${command})`);
  try {
    return (await handler.postMessage({ command, args })) as T;
  } catch (reason) {
    throw new CommandError(failureText(reason));
  }
}
