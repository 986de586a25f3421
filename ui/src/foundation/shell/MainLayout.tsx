import { clsx } from "clsx";
import { LogOut, Search } from "lucide-react";
import {
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
} from "react";
import { tabsForRole, type TabKey } from "../session/roles";
import { useAuth } from "../session/useAuth";
import { roleLabel } from "../vocabulary";
import { DecorativeCircles } from "./DecorativeCircles";
import { TAB_ICONS } from "./tabIcons";
import type { TabScreens } from "./tabScreen";
import { ThemeToggle } from "./ThemeToggle";
import { useConnectionCheck } from "./useConnectionCheck";
import { useRefreshCounter } from "./useRefreshCounter";

/** The tab a key moves to in the strip (the tabs pattern: arrows wrap, Home and End). */
function tabAfterKey(keys: readonly TabKey[], current: TabKey, key: string): TabKey | undefined {
  const at = keys.indexOf(current);
  switch (key) {
    case "ArrowRight":
      return keys[(at + 1) % keys.length];
    case "ArrowLeft":
      return keys[(at - 1 + keys.length) % keys.length];
    case "Home":
      return keys[0];
    case "End":
      return keys[keys.length - 1];
    default:
      return undefined;
  }
}

/** The signed-in user's frame: side bar, header, tab strip, the kept tab screens and the footer. */
export function MainLayout({ tabScreens }: { tabScreens: TabScreens }) {
  const { user, signOut, globalSearch, setGlobalSearch, pendingTab, setPendingTab } = useAuth();
  const role = user?.role ?? "";
  const tabs = useMemo(() => tabsForRole(role), [role]);
  const firstTab = tabs[0].key;
  const [activeTab, setActiveTab] = useState<TabKey>(firstTab);
  const [keptTabs, setKeptTabs] = useState<ReadonlySet<TabKey>>(() => new Set([firstTab]));
  const { refreshCounter, refreshAll } = useRefreshCounter();
  const online = useConnectionCheck();
  const headerSearch = tabScreens[activeTab].headerSearch;
  const stripRef = useRef<HTMLDivElement>(null);
  const contentRef = useRef<HTMLElement>(null);
  const roleText = roleLabel(role);

  const openTab = useCallback((key: TabKey) => {
    setActiveTab(key);
    setKeptTabs((kept) => (kept.has(key) ? kept : new Set(kept).add(key)));
  }, []);

  useEffect(() => {
    if (pendingTab == null) return;
    openTab(pendingTab);
    setPendingTab(null);
  }, [pendingTab, openTab, setPendingTab]);

  useEffect(() => {
    if (!tabs.some((tab) => tab.key === activeTab)) openTab(firstTab);
  }, [tabs, activeTab, firstTab, openTab]);

  // The strip is one stop of the Tab key; the arrow keys move between its tabs and open them.
  const moveInStrip = (event: KeyboardEvent<HTMLButtonElement>) => {
    const next = tabAfterKey(
      tabs.map((tab) => tab.key),
      activeTab,
      event.key,
    );
    if (!next) return;
    event.preventDefault();
    openTab(next);
    stripRef.current?.querySelector<HTMLElement>(`[data-tab="${next}"]`)?.focus();
  };

  const skipToContent = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    contentRef.current?.focus();
  };

  return (
    <div className="shell-page main-layout" data-screen="main">
      <a className="skip-link" href="#main-content" onClick={skipToContent}>
        Перейти к содержимому
      </a>
      <DecorativeCircles />
      <nav className="side-bar" aria-label="Разделы">
        <div className="side-bar-logo" aria-hidden="true">
          O
        </div>
        <div className="side-bar-tabs">
          {tabs.map((tab) => {
            const Icon = TAB_ICONS[tab.key];
            const active = tab.key === activeTab;
            return (
              <button
                key={tab.key}
                type="button"
                className={clsx("side-bar-button", active && "side-bar-button-active")}
                title={tab.label}
                aria-label={tab.label}
                aria-current={active ? "page" : undefined}
                data-tab={tab.key}
                // The tab strip is the keyboard's way to the tabs; these repeat it for the mouse.
                tabIndex={-1}
                onClick={() => openTab(tab.key)}
              >
                <Icon size={22} aria-hidden="true" />
              </button>
            );
          })}
        </div>
        <button
          type="button"
          className="side-bar-button side-bar-exit"
          title="Выход"
          aria-label="Выход"
          // The session ends whether or not the host could drop the token; nothing to tell here.
          onClick={() => void signOut().catch(() => undefined)}
        >
          <LogOut size={22} aria-hidden="true" />
        </button>
      </nav>

      <div className="work-panel">
        <header className="main-header">
          <div className="main-header-user">
            <p className="shell-caption">Ordavin</p>
            <div className="main-header-identity">
              <p className="main-header-name" title={user?.fullName}>
                {user?.fullName}
              </p>
              {roleText && <span className="main-header-role">{roleText}</span>}
            </div>
          </div>
          {headerSearch && (
            <label className="main-search">
              <Search size={18} aria-hidden="true" />
              <input
                className="input-ref input-ref-with-icon"
                type="search"
                aria-label={headerSearch.label}
                placeholder={headerSearch.placeholder}
                value={globalSearch}
                onChange={(event) => setGlobalSearch(event.target.value)}
              />
            </label>
          )}
          <ThemeToggle form="compact" />
        </header>

        <div className="nav-strip" role="tablist" aria-label="Вкладки" ref={stripRef}>
          {tabs.map((tab) => {
            const active = tab.key === activeTab;
            return (
              <button
                key={tab.key}
                id={`tab-${tab.key}`}
                type="button"
                role="tab"
                aria-selected={active}
                aria-controls={`tab-panel-${tab.key}`}
                tabIndex={active ? 0 : -1}
                className={clsx("nav-tab", active && "nav-tab-active")}
                data-tab={tab.key}
                onClick={() => openTab(tab.key)}
                onKeyDown={moveInStrip}
              >
                {tab.label}
              </button>
            );
          })}
        </div>

        <main className="main-content" id="main-content" ref={contentRef} tabIndex={-1}>
          {tabs
            .filter((tab) => keptTabs.has(tab.key))
            .map((tab) => {
              const active = tab.key === activeTab;
              const { Screen, scrollingPane } = tabScreens[tab.key];
              return (
                <div
                  key={tab.key}
                  id={`tab-panel-${tab.key}`}
                  role="tabpanel"
                  aria-labelledby={`tab-${tab.key}`}
                  className={clsx("tab-pane", scrollingPane && "tab-pane-scroll")}
                  data-active={active}
                  inert={!active}
                >
                  <Screen
                    tabKey={tab.key}
                    label={tab.label}
                    refreshCounter={refreshCounter}
                    isActive={active}
                    openTab={openTab}
                    refreshAll={refreshAll}
                  />
                </div>
              );
            })}
        </main>

        <footer className="main-footer" aria-live="polite">
          <span className="connection-dot" data-online={online} aria-hidden="true" />
          <span className="connection-text">
            {online ? "Система онлайн" : "Нет связи с сервером"}
          </span>
        </footer>
      </div>
    </div>
  );
}
