import { useCallback, useEffect, useLayoutEffect, useState } from "react";
import { clearRequestCache, prefetchCommonData } from "../server/serverFacade";

export const REFRESH_INTERVAL_MS = 60000;

export interface RefreshCounter {
  /** Advanced on every tick and by `refreshAll`; every tab screen reloads when it changes. */
  refreshCounter: number;
  /** Empties the request cache and advances the counter at once. */
  refreshAll: () => void;
}

/**
 * The refresh counter of the main screen. Lives as long as the main screen: the timer starts
 * when it is entered and stops when it is left.
 */
export function useRefreshCounter(): RefreshCounter {
  const [refreshCounter, setRefreshCounter] = useState(0);

  const refreshAll = useCallback(() => {
    clearRequestCache();
    setRefreshCounter((count) => count + 1);
  }, []);

  useEffect(() => {
    const timer = setInterval(() => setRefreshCounter((count) => count + 1), REFRESH_INTERVAL_MS);
    return () => clearInterval(timer);
  }, []);

  // A layout effect runs before the tab screens' own load effects of the same commit, so their
  // reads find the prefetch in flight instead of racing a cache that is about to be emptied.
  useLayoutEffect(() => {
    clearRequestCache();
    prefetchCommonData();
  }, [refreshCounter]);

  return { refreshCounter, refreshAll };
}
