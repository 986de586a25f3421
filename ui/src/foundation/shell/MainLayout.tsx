import { LogOut, Search } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { tabsForRole, type TabKey } from "../session/roles";
import { useAuth } from "../session/useAuth";
import { DecorativeCircles } from "./DecorativeCircles";
import { TAB_ICONS } from "./tabIcons";
import type { TabScreens } from "./tabScreen";
import { ThemeToggle } from "./ThemeToggle";
import { useConnectionCheck } from "./useConnectionCheck";
import { useRefreshCounter } from "./useRefreshCounter";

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

  return (
    <div className="shell-page main-layout" data-screen="main">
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
                className={active ? "side-bar-button side-bar-button-active" : "side-bar-button"}
                title={tab.label}
                aria-label={tab.label}
                aria-current={active ? "page" : undefined}
                data-tab={tab.key}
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
          onClick={() => void signOut()}
        >
          <LogOut size={22} aria-hidden="true" />
        </button>
      </nav>

      <div className="work-panel">
        <header className="main-header">
          <div className="main-header-user">
            <p className="shell-caption">Ordavin</p>
            <p className="main-header-name" title={user?.fullName}>
              {user?.fullName}
            </p>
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

        <div className="nav-strip" role="tablist" aria-label="Вкладки">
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
                className={active ? "nav-tab nav-tab-active" : "nav-tab"}
                data-tab={tab.key}
                onClick={() => openTab(tab.key)}
              >
                {tab.label}
              </button>
            );
          })}
        </div>

        <main className="main-content">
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
                  className={scrollingPane ? "tab-pane tab-pane-scroll" : "tab-pane"}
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
