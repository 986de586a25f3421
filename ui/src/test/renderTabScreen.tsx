import { act, render, type RenderResult } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { useEffect, type ComponentType, type ReactNode } from "react";
import { vi, type Mock } from "vitest";
import { clearRequestCache } from "../foundation/server/requestCache";
import { AuthProvider } from "../foundation/session/AuthProvider";
import { TABS, type TabKey } from "../foundation/session/roles";
import { useAuth } from "../foundation/session/useAuth";
import type { TabScreenProps } from "../foundation/shell/tabScreen";
import { ThemeProvider } from "../foundation/shell/ThemeProvider";
import {
  FakeAccountingServer,
  TEST_PASSWORD,
  testUser,
  type TestRole,
} from "./fakeAccountingServer";

export interface TabScreenOptions {
  role: TestRole;
  /** A fresh seeded server when not given. */
  server?: FakeAccountingServer;
  /** The tab the screen is shown under; "history" when not given. */
  tabKey?: TabKey;
}

export interface RenderedTabScreen {
  server: FakeAccountingServer;
  user: UserEvent;
  view: RenderResult;
  /** The shell's `openTab`, as a spy. */
  openTab: Mock<(key: TabKey) => void>;
  /** The shell's `refreshAll`, as a spy that empties the cache and advances the counter. */
  refreshAll: Mock<() => void>;
  /** The props the screen was given last. */
  props: () => TabScreenProps;
  /** The periodic refresh: empties the request cache and advances `refreshCounter`. */
  refresh: () => void;
  /** Shows the screen's tab or puts it behind another one. */
  setActive: (active: boolean) => void;
}

let pendingSignIn: Promise<string | undefined> | undefined;

/** Signs the test user in once and shows its children only to the signed-in session. */
function SignedIn({ email, children }: { email: string; children: ReactNode }) {
  const { user, signIn } = useAuth();
  useEffect(() => {
    pendingSignIn = signIn(email, TEST_PASSWORD);
  }, [email, signIn]);
  return user ? children : null;
}

/**
 * Renders one tab screen as the main layout would: inside the theme and session providers,
 * signed in as the role's test user against a fake accounting server, with the active tab's
 * props. Resolves once the session is signed in and the screen is on the page.
 */
export async function renderTabScreen(
  Screen: ComponentType<TabScreenProps>,
  { role, server = new FakeAccountingServer(), tabKey = "history" }: TabScreenOptions,
): Promise<RenderedTabScreen> {
  clearRequestCache();
  const label = TABS.find((tab) => tab.key === tabKey)!.label;
  let props: TabScreenProps;
  const tree = () => (
    <ThemeProvider>
      <AuthProvider>
        <SignedIn email={testUser(role).email}>
          <Screen {...props} />
        </SignedIn>
      </AuthProvider>
    </ThemeProvider>
  );
  const update = (changes: Partial<TabScreenProps>) => {
    props = { ...props, ...changes };
    view.rerender(tree());
  };
  const refresh = () => {
    clearRequestCache();
    update({ refreshCounter: props.refreshCounter + 1 });
  };
  const openTab = vi.fn<(key: TabKey) => void>();
  const refreshAll = vi.fn(refresh);
  props = { tabKey, label, refreshCounter: 0, isActive: true, openTab, refreshAll };

  const view = render(tree());
  await act(async () => {
    const failure = await pendingSignIn;
    if (failure !== undefined) throw new Error(`Signing in as ${role} failed: ${failure}`);
  });
  return {
    server,
    user: userEvent.setup(),
    view,
    openTab,
    refreshAll,
    props: () => props,
    refresh: () => act(refresh),
    setActive: (isActive) => act(() => update({ isActive })),
  };
}
