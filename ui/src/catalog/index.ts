export { drawCode } from "./browser/CatalogRow";
export { catalogTabScreens } from "./browser/catalogTabScreens";
export {
  CATALOG_UNAVAILABLE_TEXT,
  EMPTY_CATALOG_TEXT,
  loadCatalog,
  loadRegistrableCatalog,
  preloadCatalog,
} from "./catalogModel";
export { applyHidingRule, sortCatalog } from "./catalogOrder";
export {
  CATALOG_SEARCH_PLACEHOLDER,
  findInCatalog,
  findRegistrable,
  searchCatalog,
  searchRegistrable,
  type SearchOptions,
  type SearchOutcome,
} from "./catalogSearch";
export type { FkkoEntry, RegistrableEntry, RegistrableItem, WasteType } from "./fkkoEntry";
