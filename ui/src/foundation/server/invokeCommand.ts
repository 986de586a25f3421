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

const BINARY_CHUNK = 0x8000;

/**
 * The value of a host command's `bytes` argument: the bytes as one base64 text. The window's
 * bridge copies a text whole, while a list of integers (or a typed array) crosses it element by
 * element: a megabyte took about twenty seconds that way, and a report of a hundred megabytes
 * would never arrive.
 */
export function byteArgument(bytes: Uint8Array | readonly number[]): string {
  const buffer = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  // The engine's own encoder where it has one (the web view's has).
  const native = (buffer as Uint8Array & { toBase64?: () => string }).toBase64;
  if (typeof native === "function") return native.call(buffer);
  let binary = "";
  for (let at = 0; at < buffer.length; at += BINARY_CHUNK) {
    binary += String.fromCharCode(...buffer.subarray(at, at + BINARY_CHUNK));
  }
  return btoa(binary);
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
