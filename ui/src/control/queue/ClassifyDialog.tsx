import { useId } from "react";
import type { Batch } from "../../foundation/server/serverTypes";
import { checkClassification, classificationClassText } from "../classificationQueue";
import { DecisionDialog } from "./DecisionDialog";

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
 * registration from the FKKO code and is only shown.
 */
export function ClassifyDialog({ batch, busy, onCancel, onConfirm }: ClassifyDialogProps) {
  const classId = useId();
  return (
    <DecisionDialog
      batch={batch}
      busy={busy}
      title="Классификация партии"
      description="Подтвердите класс опасности по справочнику ФККО и укажите заключение"
      confirmLabel="Подтвердить"
      textLabel="Заключение"
      textPlaceholder="Опишите результаты классификации..."
      check={(conclusion) => checkClassification(batch.hazard_class, conclusion)}
      onCancel={onCancel}
      onSend={({ hazardClass, note }) => onConfirm(hazardClass, note)}
    >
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
    </DecisionDialog>
  );
}
