import { CommandError } from "./invokeCommand";

/** How the host begins its text for a call that could not reach the server at all. */
const NETWORK_UNAVAILABLE_PREFIX = "Сеть недоступна";

/** The text shown when the server cannot be reached (the splash screen's own wording). */
export const SERVER_UNREACHABLE_TEXT = "Сервер недоступен — проверьте подключение к интернету";

type ReachabilityListener = (reachable: boolean) => void;

const listeners = new Set<ReachabilityListener>();

/** Whether a failed call failed because the server could not be reached. */
export function isUnreachableFailure(failure: unknown): boolean {
  return failure instanceof CommandError && failure.message.startsWith(NETWORK_UNAVAILABLE_PREFIX);
}

/**
 * Tells the listeners what a server call has just shown: true after a successful answer, false
 * when the server could not be reached. Answers with an error status prove nothing either way.
 */
export function reportReachability(reachable: boolean): void {
  for (const listener of listeners) listener(reachable);
}

/** Listens to what server calls show about reachability; the result stops listening. */
export function onReachability(listener: ReachabilityListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/**
 * Runs one host command that talks to the server and reports what it showed: a success (as
 * judged by `succeeded`) or a failure to reach the server.
 */
export async function serverCommand<T>(
  run: () => Promise<T>,
  succeeded: (result: T) => boolean = () => true,
): Promise<T> {
  let result: T;
  try {
    result = await run();
  } catch (failure) {
    if (isUnreachableFailure(failure)) reportReachability(false);
    throw failure;
  }
  if (succeeded(result)) reportReachability(true);
  return result;
}
