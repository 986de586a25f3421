import { renderHook } from "@testing-library/react";
import { AuthProvider } from "../foundation/session/AuthProvider";
import { useAuth } from "../foundation/session/useAuth";

/** The session as a screen sees it, inside the one provider. */
export function renderSession() {
  return renderHook(() => useAuth(), { wrapper: AuthProvider });
}
