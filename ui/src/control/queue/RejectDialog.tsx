import type { Batch } from "../../foundation/server/serverTypes";
import { checkRejection } from "../classificationQueue";
import { DecisionDialog } from "./DecisionDialog";

interface RejectDialogProps {
  /** The batch to reject; the dialog is open while there is one. */
  batch: Batch;
  busy: boolean;
  onCancel: () => void;
  /** Sends the rejection; resolves with the failure's text, or nothing on success. */
  onReject: (reason: string) => Promise<string | undefined>;
}

/** Rejects a batch with a reason. */
export function RejectDialog({ batch, busy, onCancel, onReject }: RejectDialogProps) {
  return (
    <DecisionDialog
      batch={batch}
      busy={busy}
      title="Отклонение партии"
      description="Укажите причину отклонения"
      confirmLabel="Отклонить"
      confirmVariant="danger"
      textLabel="Причина"
      textPlaceholder="Почему партия отклонена..."
      check={checkRejection}
      onCancel={onCancel}
      onSend={onReject}
    />
  );
}
