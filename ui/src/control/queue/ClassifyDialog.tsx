import { useId, useState } from "react";
import type { Batch } from "../../foundation/server/serverTypes";
import { Button } from "../../foundation/widgets/Button";
import { ModalDialog } from "../../foundation/widgets/ModalDialog";
import { checkClassification, classificationClassText } from "../classificationQueue";
import { BatchSummary } from "./BatchSummary";

interface ClassifyDialogProps {
  /** The batch to classify; the dialog is open while there is one. */
  batch: Batch;
  busy: boolean;
  onCancel: () => void;
  /** Sends the classification; resolves with the failure's text, or nothing on success. */
  onConfirm: (hazardClass: number, note: string) => Promise<string | undefined>;
}

/**
 * Confirms a batch's hazard class with a written conclusion. The class itself was fixed at
 * registration from the FKKO code and is only shown. Mounted afresh for every batch, so that
 * each opening starts with an empty conclusion and no error.
 */
export function ClassifyDialog({ batch, busy, onCancel, onConfirm }: ClassifyDialogProps) {
  const [conclusion, setConclusion] = useState("");
  const [error, setError] = useState("");
  const conclusionId = useId();
  const classId = useId();

  const confirm = async () => {
    const checked = checkClassification(batch.hazard_class, conclusion);
    if (!checked.ok) {
      setError(checked.error);
      return;
    }
    setError("");
    setError((await onConfirm(checked.value.hazardClass, checked.value.note)) ?? "");
  };

  return (
    <ModalDialog
      open
      title="Классификация партии"
      description="Подтвердите класс опасности по справочнику ФККО и укажите заключение"
      onClose={onCancel}
      footer={
        <>
          <Button variant="secondary" onClick={onCancel}>
            Отмена
          </Button>
          <Button onClick={() => void confirm()} disabled={busy}>
            Подтвердить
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
          <span className="decision-label" id={classId}>
            Класс опасности
          </span>
          <output className="input-ref decision-class" aria-labelledby={classId}>
            {classificationClassText(batch.hazard_class)}
          </output>
          <p className="decision-note">
            Класс задаётся при регистрации по коду ФККО и не изменяется.
          </p>
        </div>
        <div className="decision-field">
          <label className="decision-label" htmlFor={conclusionId}>
            Заключение
          </label>
          <textarea
            id={conclusionId}
            className="input-ref decision-text"
            placeholder="Опишите результаты классификации..."
            value={conclusion}
            onChange={(event) => setConclusion(event.target.value)}
          />
        </div>
      </div>
    </ModalDialog>
  );
}
