import { createContext } from "react";
import type { TabKey } from "./roles";

/** The signed-in user as the interface keeps it. */
export interface SessionUser {
  /** The login as sent to the server, without any whitespace. */
  login: string;
  fullName: string;
  /** Trimmed and lower-cased; may be empty or unknown to every role predicate. */
  role: string;
}

export interface AuthState {
  user: SessionUser | null;
  loading: boolean;
  globalSearch: string;
  pendingTab: TabKey | null;
  /** Resolves with an error text to show, or undefined when the user is signed in. */
  signIn(login: string, password: string): Promise<string | undefined>;
  signOut(): Promise<void>;
  setGlobalSearch(text: string): void;
  setPendingTab(tab: TabKey | null): void;
}

export const AuthContext = createContext<AuthState | null>(null);
