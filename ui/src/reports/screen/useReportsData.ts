import { useDataLoader } from "../../foundation/data/useDataLoader";
import {
  fetchBatches,
  fetchDashboard,
  fetchStoredReports,
} from "../../foundation/server/serverFacade";
import type { Batch, DashboardSummary } from "../../foundation/server/serverTypes";
import type { StoredReportEntry } from "../storedReports";

export interface ReportsData {
  batches: Batch[];
  summary: Partial<DashboardSummary> | undefined;
  reports: StoredReportEntry[];
}

/**
 * The batch list, the overview's counts and the stored reports, asked for at once. Only the batch
 * list can fail the load: a missing summary counts as none and a missing report list as empty.
 */
export async function loadReportsData(): Promise<ReportsData> {
  const [batches, summary, reports] = await Promise.all([
    fetchBatches(),
    fetchDashboard().catch(() => undefined),
    fetchStoredReports().catch(() => []),
  ]);
  return { batches, summary, reports: reports as StoredReportEntry[] };
}

/**
 * Loads again on every refresh, also while the tab is in the background, and after each export
 * of this screen, so that a report it filed is listed at once. Only what the export changed is
 * asked for again: the batch list and the summary come from the request cache.
 */
export function useReportsData(refreshCounter: number, exportsEnded: number) {
  return useDataLoader(loadReportsData, [refreshCounter, exportsEnded]);
}
