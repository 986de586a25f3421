import { statusBadgeClass, statusLabel } from "../vocabulary";

/** A batch status as a coloured pill with its Russian label. */
export function StatusBadge({ status }: { status: string | null | undefined }) {
  return <span className={statusBadgeClass(status)}>{statusLabel(status)}</span>;
}
