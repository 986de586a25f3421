import { useId, useState, type ReactNode } from "react";
import type { Batch } from "../../foundation/server/serverTypes";
import { Button, type ButtonVariant } from "../../foundation/widgets/Button";
import { ModalDialog } from "../../foundation/widgets/ModalDialog";
import type { Checked } from "../classificationQueue";
import { BatchSummary } from "./BatchSummary";

interface DecisionDialogProps<T> {
  /** The batch decided on; the dialog is open while there is one. */
  batch: Batch;
  busy: boolean;
  title: string;
  description: string;
  /** The label and look of the button that sends the decision. */
  confirmLabel: string;
  confirmVariant?: ButtonVariant;
  /** The label and hint of the written text the decision needs. */
  textLabel: string;
  textPlaceholder: string;
  /** Checks the written text and gives what is sent, or the error to show. */
  check: (text: string) => Checked<T>;
  onCancel: () => void;
  /** Sends the decision; resolves with the failure's text, or nothing on success. */
  onSend: (value: T) => Promise<string | undefined>;
  /** Fields shown above the written text. */
  children?: ReactNode;
}

/**
 * A decision on a batch with a written text: the batch, an error line, the fields given and the
 * text. Mounted afresh for every batch, so that each opening starts with an empty text and no error.
 */
export function DecisionDialog<T>({
  batch,
  busy,
  title,
  description,
  confirmLabel,
  confirmVariant,
  textLabel,
  textPlaceholder,
  check,
  onCancel,
  onSend,
  children,
}: DecisionDialogProps<T>) {
  const [text, setText] = useState("");
  const [error, setError] = useState("");
  const textId = useId();

  const send = async () => {
    const checked = check(text);
    if (!checked.ok) {
      setError(checked.error);
      return;
    }
    setError("");
    setError((await onSend(checked.value)) ?? "");
  };

  return (
    <ModalDialog
      open
      title={title}
      description={description}
      onClose={onCancel}
      footer={
        <>
          <Button variant="secondary" onClick={onCancel}>
            Отмена
          </Button>
          <Button variant={confirmVariant} onClick={() => void send()} disabled={busy}>
            {confirmLabel}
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
        {children}
        <div className="decision-field">
          <label className="decision-label" htmlFor={textId}>
            {textLabel}
          </label>
          <textarea
            id={textId}
            className="input-ref decision-text"
            placeholder={textPlaceholder}
            value={text}
            onChange={(event) => setText(event.target.value)}
          />
        </div>
      </div>
    </ModalDialog>
  );
}
