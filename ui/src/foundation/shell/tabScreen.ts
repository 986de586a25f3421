import type { ComponentType } from "react";
import type { TabKey } from "../session/roles";

/** What the main layout hands to the screen of one tab. */
export interface TabScreenProps {
  tabKey: TabKey;
  label: string;
  /** Changes on every periodic refresh and on `refreshAll`: reload your data. */
  refreshCounter: number;
  /** Whether this tab is the one shown; heavy screens load only while it is. */
  isActive: boolean;
  /** Makes a tab active and keeps its screen. */
  openTab: (key: TabKey) => void;
  /** Empties the request cache and makes every tab screen reload. */
  refreshAll: () => void;
}

/** The header's search box, shown while its tab is active; its text is the session's `globalSearch`. */
export interface HeaderSearch {
  label: string;
  placeholder: string;
}

/** One tab's screen and the layout facts the main layout needs about it. */
export interface TabScreen {
  Screen: ComponentType<TabScreenProps>;
  /** The tab's pane scrolls as a whole, for screens taller than the window. */
  scrollingPane?: boolean;
  headerSearch?: HeaderSearch;
}

/**
 * The screens of some tabs: each subsystem hands the shell the record of its own tabs, and the
 * application merges them into `TabScreens` over every tab key.
 */
export type TabScreens<Key extends TabKey = TabKey> = { readonly [K in Key]: TabScreen };
