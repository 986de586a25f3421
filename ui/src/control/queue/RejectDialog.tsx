import { useId, useState } from "react";
import type { Batch } from "../../foundation/server/serverTypes";
import { Button } from "../../foundation/widgets/Button";
import { ModalDialog } from "../../foundation/widgets/ModalDialog";
import { checkRejection } from "../classificationQueue";
import { BatchSummary } from "./BatchSummary";

interface RejectDialogProps {
  /** The batch to reject; the dialog is open while there is one. */
  batch: Batch;
  busy: boolean;
  onCancel: () => void;
  /** Sends the rejection; resolves with the failure's text, or nothing on success. */
  onReject: (reason: string) => Promise<string | undefined>;
}

/** Rejects a batch with a reason. Mounted afresh for every batch, like the classification dialog. */
export function RejectDialog({ batch, busy, onCancel, onReject }: RejectDialogProps) {
  const [reason, setReason] = useState("");
  const [error, setError] = useState("");
  const reasonId = useId();

  const reject = async () => {
    const checked = checkRejection(reason);
    if (!checked.ok) {
      setError(checked.error);
      return;
    }
    setError("");
    setError((await onReject(checked.value)) ?? "");
  };

  return (
    <ModalDialog
      open
      title="Отклонение партии"
      description="Укажите причину отклонения"
      onClose={onCancel}
      footer={
        <>
          <Button variant="secondary" onClick={onCancel}>
            Отмена
          </Button>
          <Button variant="danger" onClick={() => void reject()} disabled={busy}>
            Отклонить
          </Button>
        </>
      }
    >
      <div className="decision-form">
        <BatchSummary batch={batch} />
        {error && (
          <p className="alert-error decision-error" role="alert">
            {error}
          </p>
        )}
        <div className="decision-field">
          <label className="decision-label" htmlFor={reasonId}>
            Причина
          </label>
          <textarea
            id={reasonId}
            className="input-ref decision-text"
            placeholder="Почему партия отклонена..."
            value={reason}
            onChange={(event) => setReason(event.target.value)}
          />
        </div>
      </div>
    </ModalDialog>
  );
}
