import type { TabScreenProps, TabScreens } from "../../foundation/shell/tabScreen";
import { CatalogBrowserScreen } from "./CatalogBrowserScreen";

function ReferenceTab({ refreshCounter, isActive }: TabScreenProps) {
  return (
    <CatalogBrowserScreen mode="reference" refreshCounter={refreshCounter} isActive={isActive} />
  );
}

function RecyclingTab({ refreshCounter, isActive }: TabScreenProps) {
  return (
    <CatalogBrowserScreen mode="recycling" refreshCounter={refreshCounter} isActive={isActive} />
  );
}

/** The catalog's tabs: the FKKO reference and the recycling technologies. */
export const catalogTabScreens: TabScreens<"fkko" | "recycling"> = {
  fkko: { Screen: ReferenceTab },
  recycling: { Screen: RecyclingTab },
};
