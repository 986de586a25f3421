import type { ReactNode } from "react";
import { AlertBox } from "../../foundation/widgets/AlertBox";
import { Card } from "../../foundation/widgets/Card";

interface BatchFormPanelProps {
  title: string;
  /** The failure and success lines above the fields; an empty text shows none. */
  error: string;
  success: string;
  /** Called when the form is sent, by its submit button or Enter in a field. */
  onSubmit: () => void;
  /** The fields and the submit button. */
  children: ReactNode;
}

/** A titled panel holding one form of the batch screens, its message lines first. */
export function BatchFormPanel({ title, error, success, onSubmit, children }: BatchFormPanelProps) {
  return (
    <Card className="batch-panel">
      <div className="batch-panel-head">
        <h2 className="batch-panel-title">{title}</h2>
      </div>
      <form
        className="batch-panel-scroll batch-panel-body batch-form"
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit();
        }}
      >
        {error !== "" && <AlertBox kind="error">{error}</AlertBox>}
        {success !== "" && <AlertBox kind="success">{success}</AlertBox>}
        {children}
      </form>
    </Card>
  );
}
