import { batchesTabScreens } from "./batches";
import { catalogTabScreens, preloadCatalog } from "./catalog";
import { reportsTabScreens } from "./reports";
import { AuthProvider } from "./foundation/session/AuthProvider";
import { Shell } from "./foundation/shell/Shell";
import { TabPlaceholder } from "./foundation/shell/TabPlaceholder";
import type { TabScreens } from "./foundation/shell/tabScreen";
import { ThemeProvider } from "./foundation/shell/ThemeProvider";

/**
 * The tabs whose subsystems are still to come: each shows its label. A subsystem that arrives
 * takes its tabs out of this record and adds its own record to `tabScreens`.
 */
const tabsStillToCome: TabScreens<"control" | "classhistory" | "dashboard"> = {
  control: { Screen: TabPlaceholder, scrollingPane: true },
  classhistory: { Screen: TabPlaceholder },
  dashboard: { Screen: TabPlaceholder },
};

/** Every tab's screen; a tab missing from every record is a type error here. */
const tabScreens: TabScreens = {
  ...batchesTabScreens,
  ...catalogTabScreens,
  ...reportsTabScreens,
  ...tabsStillToCome,
};

export function App() {
  return (
    <ThemeProvider>
      <AuthProvider>
        <Shell tabScreens={tabScreens} preloadCatalog={preloadCatalog} />
      </AuthProvider>
    </ThemeProvider>
  );
}
