import { batchesTabScreens } from "./batches";
import { catalogTabScreens, preloadCatalog } from "./catalog";
import { controlTabScreens } from "./control";
import { AuthProvider } from "./foundation/session/AuthProvider";
import { Shell } from "./foundation/shell/Shell";
import type { TabScreens } from "./foundation/shell/tabScreen";
import { ThemeProvider } from "./foundation/shell/ThemeProvider";
import { reportsTabScreens } from "./reports";

/** Every tab's screen; a tab missing from every record is a type error here. */
const tabScreens: TabScreens = {
  ...batchesTabScreens,
  ...catalogTabScreens,
  ...controlTabScreens,
  ...reportsTabScreens,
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
