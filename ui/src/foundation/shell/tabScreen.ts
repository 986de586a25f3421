import type { ReactNode } from "react";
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

/** Builds the screen of a tab; the application decides which screen each tab key gets. */
export type RenderTab = (props: TabScreenProps) => ReactNode;
