import {
  BookMarked,
  BookOpen,
  ChartColumn,
  CirclePlus,
  ClipboardList,
  LayoutDashboard,
  Recycle,
  SlidersHorizontal,
  SquareCheck,
  type LucideIcon,
} from "lucide-react";
import type { TabKey } from "../session/roles";

/** The side-bar icon of each tab key. */
export const TAB_ICONS: Record<TabKey, LucideIcon> = {
  dashboard: LayoutDashboard,
  register: CirclePlus,
  history: ClipboardList,
  operations: SlidersHorizontal,
  reports: ChartColumn,
  control: SquareCheck,
  classhistory: BookOpen,
  fkko: BookMarked,
  recycling: Recycle,
};
