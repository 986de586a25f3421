import { useEffect, useState } from "react";
import { onReachability } from "../server/reachability";
import { checkHealth } from "../server/serverFacade";

export const CONNECTION_CHECK_INTERVAL_MS = 30000;

/**
 * Whether the server can be reached: true until a check fails. Checks at once and then every
 * 30000 ms; a check that ends after a newer one has already reported, or after the layout is
 * gone, is dropped. Between checks every server call reports too: one that cannot reach the
 * server turns the line off at once, the next successful one turns it on again.
 */
export function useConnectionCheck(): boolean {
  const [online, setOnline] = useState(true);

  useEffect(() => {
    let gone = false;
    let started = 0;
    let reported = 0;
    const check = () => {
      const id = ++started;
      const report = (answered: boolean) => {
        if (gone || id < reported) return;
        reported = id;
        setOnline(answered);
      };
      checkHealth().then(
        () => report(true),
        () => report(false),
      );
    };
    check();
    const timer = setInterval(check, CONNECTION_CHECK_INTERVAL_MS);
    const stopListening = onReachability((reachable) => {
      if (!gone) setOnline(reachable);
    });
    return () => {
      gone = true;
      clearInterval(timer);
      stopListening();
    };
  }, []);

  return online;
}
