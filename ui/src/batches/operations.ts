import type { Batch, BatchBalance } from "../foundation/server/serverTypes";

export const OPERATION_TYPE_CHOICES = ["processing", "disposal", "export", "transfer"] as const;

export type OperationType = (typeof OPERATION_TYPE_CHOICES)[number];

export const SELECTED_ORGANIZATION_KEY = "ordavin.selectedOrganizationId";

/** The organization chosen last on this PC, or undefined when none is usable. */
export function readSelectedOrganization(): number | undefined {
  try {
    const text = window.localStorage.getItem(SELECTED_ORGANIZATION_KEY);
    if (text === null) return undefined;
    const id = Number.parseInt(text, 10);
    return Number.isSafeInteger(id) && id > 0 ? id : undefined;
  } catch {
    return undefined;
  }
}

/** Remembers the chosen organization, or forgets it for undefined; a refusing store is ignored. */
export function writeSelectedOrganization(id: number | undefined): void {
  try {
    if (id === undefined) window.localStorage.removeItem(SELECTED_ORGANIZATION_KEY);
    else window.localStorage.setItem(SELECTED_ORGANIZATION_KEY, String(id));
  } catch {
    // The choice is simply not remembered.
  }
}

/** The organization to start with: the remembered one while listed, else the first. */
export function initialOrganization(
  organizations: readonly { id: number }[],
  remembered: number | undefined,
): number | undefined {
  if (remembered !== undefined && organizations.some((org) => org.id === remembered)) {
    return remembered;
  }
  return organizations[0]?.id;
}

function tons(value: number | null | undefined): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

/** A balance made from the batch's own record, for when the server's balance cannot be read. */
export function balanceFromBatch(batch: Batch): BatchBalance {
  return {
    received_tons: tons(batch.volume_tons) ?? 0,
    processed_tons: tons(batch.processed_tons) ?? 0,
    disposed_tons: tons(batch.disposed_tons) ?? 0,
    remaining_tons: tons(batch.remaining_tons) ?? tons(batch.volume_tons) ?? 0,
  };
}

/** The batches operations may be recorded on: all but those rejected. */
export function operableBatches(batches: readonly Batch[]): Batch[] {
  return batches.filter((batch) => batch.status !== "rejected");
}
