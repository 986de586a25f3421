import type { TabScreenProps, TabScreens } from "../foundation/shell/tabScreen";
import { ReportsScreen } from "./screen/ReportsScreen";

function ReportsTab({ refreshCounter }: TabScreenProps) {
  return <ReportsScreen refreshCounter={refreshCounter} />;
}

/** The reporting tab: the batch register report and the stored reports. */
export const reportsTabScreens: TabScreens<"reports"> = {
  reports: { Screen: ReportsTab, scrollingPane: true },
};
