import type { Batch, DashboardSummary } from "../foundation/server/serverTypes";
import { STATUS_CODES, statusLabel, storageDeadlineAlert } from "../foundation/vocabulary";

export interface StatusTile {
  code: string;
  label: string;
  count: number;
}

export interface DashboardFigures {
  pending: number;
  overdue: number;
  total: number;
  tiles: StatusTile[];
}

function present(value: unknown): value is number {
  return typeof value === "number";
}

/**
 * The dashboard's figures. The server's two counts are taken when it gives them (a 0 included);
 * otherwise they are worked out from the batch list. The tiles count statuses in any letter
 * case, the worked-out pending figure only the exact "accepted".
 */
export function dashboardFigures(
  batches: readonly Batch[],
  summary: Partial<DashboardSummary> | null | undefined,
  now: number = Date.now(),
): DashboardFigures {
  const pending = present(summary?.pending_classification_count)
    ? summary.pending_classification_count
    : batches.filter((batch) => batch.status === "accepted").length;
  const overdue = present(summary?.overdue_storage_count)
    ? summary.overdue_storage_count
    : batches.filter(
        (batch) =>
          storageDeadlineAlert(batch.received_at, batch.storage_deadline_hours, now).kind ===
          "overdue",
      ).length;
  const perStatus = new Map<string, number>();
  for (const batch of batches) {
    const status = batch.status ? batch.status.toLowerCase() : "unknown";
    perStatus.set(status, (perStatus.get(status) ?? 0) + 1);
  }
  const tiles = STATUS_CODES.map((code) => ({
    code,
    label: statusLabel(code),
    count: perStatus.get(code) ?? 0,
  }));
  return { pending, overdue, total: batches.length, tiles };
}
