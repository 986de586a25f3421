import type { TabScreenProps, TabScreens } from "../foundation/shell/tabScreen";
import { DashboardScreen } from "./dashboard/DashboardScreen";
import { ClassificationLogScreen } from "./log/ClassificationLogScreen";
import { ClassificationScreen } from "./queue/ClassificationScreen";

function QueueTab({ refreshCounter, refreshAll }: TabScreenProps) {
  return <ClassificationScreen refreshCounter={refreshCounter} refreshAll={refreshAll} />;
}

function LogTab({ refreshCounter, isActive }: TabScreenProps) {
  return <ClassificationLogScreen refreshCounter={refreshCounter} isActive={isActive} />;
}

function DashboardTab({ refreshCounter, openTab }: TabScreenProps) {
  return <DashboardScreen refreshCounter={refreshCounter} openTab={openTab} />;
}

/** The control tabs: the classification queue, the classification log and the dashboard. */
export const controlTabScreens: TabScreens<"control" | "classhistory" | "dashboard"> = {
  control: { Screen: QueueTab, scrollingPane: true },
  classhistory: { Screen: LogTab },
  dashboard: { Screen: DashboardTab, scrollingPane: true },
};
