import { FileSpreadsheet, FileText, FileType, type LucideIcon } from "lucide-react";
import { ModalDialog } from "../../foundation/widgets/ModalDialog";
import { EXPORT_FORMATS, type ExportFormatId } from "../reportFormats";

const FORMAT_ICONS: Record<ExportFormatId, LucideIcon> = {
  excel: FileSpreadsheet,
  word: FileType,
  pdf: FileText,
};

export interface ExportFormatDialogProps {
  open: boolean;
  onClose: () => void;
  /** Called with the chosen format; the dialog then asks to be closed. */
  onChoose: (format: ExportFormatId) => void;
}

/** Asks in which form to export: spreadsheet, Word document or PDF. */
export function ExportFormatDialog({ open, onClose, onChoose }: ExportFormatDialogProps) {
  return (
    <ModalDialog
      open={open}
      onClose={onClose}
      title="Формат экспорта"
      description="Выберите, в каком виде сохранить данные"
      width="28rem"
    >
      <div className="export-formats">
        {EXPORT_FORMATS.map(({ id, label, hint }) => {
          const Icon = FORMAT_ICONS[id];
          return (
            <button
              key={id}
              type="button"
              className="export-format"
              data-format={id}
              onClick={() => {
                onChoose(id);
                onClose();
              }}
            >
              <Icon className="export-format-icon" size={22} aria-hidden="true" />
              <span className="export-format-text">
                <strong>{label}</strong>
                <span className="export-format-hint">{hint}</span>
              </span>
            </button>
          );
        })}
      </div>
    </ModalDialog>
  );
}
