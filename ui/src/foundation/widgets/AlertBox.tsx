import { clsx } from "clsx";
import type { ComponentProps } from "react";

export type AlertKind = "error" | "success" | "warning" | "info";

export interface AlertBoxProps extends ComponentProps<"div"> {
  kind: AlertKind;
}

/** A bordered message box; errors are announced at once, the others politely. */
export function AlertBox({ kind, className, ...props }: AlertBoxProps) {
  return (
    <div
      role={kind === "error" ? "alert" : "status"}
      className={clsx(`alert-${kind}`, className)}
      {...props}
    />
  );
}
