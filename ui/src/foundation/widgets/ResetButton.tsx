import { Button, type ButtonProps } from "./Button";

/** The "Сброс" button beside a search field; the screen's action empties the field. */
export function ResetButton(props: Omit<ButtonProps, "variant" | "children">) {
  return (
    <Button variant="secondary" {...props}>
      Сброс
    </Button>
  );
}
