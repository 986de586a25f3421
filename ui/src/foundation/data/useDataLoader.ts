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

/**
 * The loading behaviour of a tab screen: loads at once and again whenever one of the reload
 * inputs or the enabled flag changes. Only the newest run's outcome is applied; a failure keeps
 * the data of the last success.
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

  useEffect(() => {
    latestLoader.current = loader;
  }, [loader]);

  useEffect(() => {
    if (!enabled) {
      setState((current) => ({ ...current, loading: false, refreshing: false }));
      return;
    }
    let current = true;
    const hadData = succeeded.current;
    setState((previous) => ({ ...previous, loading: !hadData, refreshing: hadData }));
    latestLoader.current().then(
      (value) => {
        if (!current) return;
        succeeded.current = true;
        setState({ data: value, loading: false, refreshing: false, error: undefined });
      },
      (failure: unknown) => {
        if (!current) return;
        setState((previous) => ({
          ...previous,
          loading: false,
          refreshing: false,
          error: asError(failure),
        }));
      },
    );
    // A newer run or the screen's end makes this run's outcome stale.
    return () => {
      current = false;
    };
    // The reload inputs are the caller's dependency list, compared element by element.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled, ...reloadInputs]);

  return state;
}
