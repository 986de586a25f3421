import { useContext } from "react";
import { AuthContext, type AuthState } from "./authContext";

/** The one session of the interface. */
export function useAuth(): AuthState {
  const session = useContext(AuthContext);
  if (!session) throw new Error("useAuth must be used within AuthProvider");
  return session;
}
