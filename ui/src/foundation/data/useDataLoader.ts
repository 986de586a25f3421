import { useEffect, useRef, useState } from "react";

export interface DataLoaderState<T> {
  /** The value of the last successful load. */
  data: T | undefined;
  /** A load is under way and none has succeeded yet. */
  loading: boolean;
  /** A load is under way after an earlier one succeeded. */
  refreshing: boolean;
  /** The failure of the last load, cleared by a success. */
  error: Error | undefined;
}

function asError(failure: unknown): Error {
  return failure instanceof Error ? failure : new Error(String(failure));
}

function sameInputs(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((value, index) => Object.is(value, b[index]));
}

/** A run still under way, with the reload inputs it was started for. */
interface PendingRun {
  id: number;
  inputs: readonly unknown[];
}

/**
 * The loading behaviour of a tab screen: loads at once and again whenever one of the reload
 * inputs or the enabled flag changes. Only the newest run's outcome is applied, and nothing once
 * the screen is gone; a failure keeps the data of the last success. Turning the flag off does
 * not abandon a run under way: its outcome is still applied, and turning the flag on again
 * while it runs for the same inputs waits for it instead of starting another.
 */
export function useDataLoader<T>(
  loader: () => Promise<T>,
  reloadInputs: readonly unknown[],
  enabled = true,
): DataLoaderState<T> {
  const [state, setState] = useState<DataLoaderState<T>>({
    data: undefined,
    loading: enabled,
    refreshing: false,
    error: undefined,
  });
  const succeeded = useRef(false);
  const latestLoader = useRef(loader);
  const latestRun = useRef(0);
  const pending = useRef<PendingRun | null>(null);
  const gone = useRef(false);

  useEffect(() => {
    latestLoader.current = loader;
  }, [loader]);

  useEffect(() => {
    gone.current = false;
    return () => {
      gone.current = true;
    };
  }, []);

  useEffect(() => {
    if (!enabled) {
      setState((current) => ({ ...current, loading: false, refreshing: false }));
      return;
    }
    const hadData = succeeded.current;
    setState((previous) => ({ ...previous, loading: !hadData, refreshing: hadData }));
    if (pending.current && sameInputs(pending.current.inputs, reloadInputs)) return;

    const id = ++latestRun.current;
    pending.current = { id, inputs: reloadInputs };
    // A newer run or the screen's end makes this run's outcome stale.
    const stale = () => gone.current || id !== latestRun.current;
    const settle = (next: (previous: DataLoaderState<T>) => DataLoaderState<T>) => {
      if (stale()) return;
      pending.current = null;
      setState(next);
    };
    latestLoader.current().then(
      (value) => {
        if (!stale()) succeeded.current = true;
        settle(() => ({ data: value, loading: false, refreshing: false, error: undefined }));
      },
      (failure: unknown) =>
        settle((previous) => ({
          ...previous,
          loading: false,
          refreshing: false,
          error: asError(failure),
        })),
    );
    // The reload inputs are the caller's dependency list, compared element by element.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled, ...reloadInputs]);

  return state;
}
