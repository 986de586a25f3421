import { CatalogBrowserScreen } from "./catalog/browser/CatalogBrowserScreen";
import { preloadCatalog } from "./catalog/catalogModel";
import { AuthProvider } from "./foundation/session/AuthProvider";
import { Shell } from "./foundation/shell/Shell";
import { TabPlaceholder } from "./foundation/shell/TabPlaceholder";
import type { TabScreenProps } from "./foundation/shell/tabScreen";
import { ThemeProvider } from "./foundation/shell/ThemeProvider";

/** The screen of each tab; tabs whose screens are still to come show their label. */
function renderTab({ tabKey, label, refreshCounter, isActive }: TabScreenProps) {
  switch (tabKey) {
    case "fkko":
      return (
        <CatalogBrowserScreen
          mode="reference"
          refreshCounter={refreshCounter}
          isActive={isActive}
        />
      );
    case "recycling":
      return (
        <CatalogBrowserScreen
          mode="recycling"
          refreshCounter={refreshCounter}
          isActive={isActive}
        />
      );
    default:
      return <TabPlaceholder label={label} />;
  }
}

export function App() {
  return (
    <ThemeProvider>
      <AuthProvider>
        <Shell renderTab={renderTab} preloadCatalog={preloadCatalog} />
      </AuthProvider>
    </ThemeProvider>
  );
}
