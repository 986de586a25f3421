export { batchesTabScreens } from "./batchesTabScreens";
export { BatchDocumentsPanel } from "./documents/BatchDocumentsPanel";
