import { useCallback, useMemo, useState, type ReactNode } from "react";
import { AuthContext, type AuthState, type SessionUser } from "./authContext";
import { clearRequestCache } from "../server/requestCache";
import type { TabKey } from "./roles";
import { requestLogout, setApiToken } from "../server/serverFacade";
import {
  EMPTY_CREDENTIALS_TEXT,
  SIGN_IN_FAILED_TEXT,
  authenticate,
  normaliseCredentials,
} from "./signIn";

/** Holds the one session for the whole run of the interface. */
export function AuthProvider({ children }: { children: ReactNode }) {
  const [user, setUser] = useState<SessionUser | null>(null);
  const [loading, setLoading] = useState(false);
  const [globalSearch, setGlobalSearch] = useState("");
  const [pendingTab, setPendingTab] = useState<TabKey | null>(null);

  const signIn = useCallback(async (login: string, password: string) => {
    const credentials = normaliseCredentials(login, password);
    if (credentials.login === "" || credentials.password === "") return EMPTY_CREDENTIALS_TEXT;
    setLoading(true);
    try {
      const outcome = await authenticate(credentials);
      if (typeof outcome === "string") return outcome;
      setUser(outcome);
      return undefined;
    } catch (failure) {
      return failure instanceof Error && failure.message ? failure.message : SIGN_IN_FAILED_TEXT;
    } finally {
      setLoading(false);
    }
  }, []);

  const signOut = useCallback(async () => {
    try {
      // The server forgets the token while the host still holds it to send.
      await requestLogout();
      await setApiToken(null);
    } finally {
      // The user asked to leave: the local session ends even if the host could not be reached.
      clearRequestCache();
      setUser(null);
      setGlobalSearch("");
      setPendingTab(null);
    }
  }, []);

  const session = useMemo<AuthState>(
    () => ({
      user,
      loading,
      globalSearch,
      pendingTab,
      signIn,
      signOut,
      setGlobalSearch,
      setPendingTab,
    }),
    [user, loading, globalSearch, pendingTab, signIn, signOut],
  );

  return <AuthContext.Provider value={session}>{children}</AuthContext.Provider>;
}
