import { invokeCommand, isInsideHost } from "../server/invokeCommand";

/**
 * Ends the program. Inside the host the `exit_app` command ends the process and never answers;
 * in a plain browser the window is closed instead.
 */
export function exitApplication(): void {
  if (isInsideHost()) {
    void invokeCommand("exit_app").catch(() => window.close());
    return;
  }
  window.close();
}
