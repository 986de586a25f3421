import { clsx } from "clsx";
import type { ComponentProps } from "react";

export type ButtonVariant = "default" | "orange" | "secondary" | "ghost" | "danger";
export type ButtonSize = "default" | "sm" | "lg";

export interface ButtonProps extends ComponentProps<"button"> {
  variant?: ButtonVariant;
  size?: ButtonSize;
}

/** A native button drawn in one of the shared variants and sizes. */
export function Button({
  variant = "default",
  size = "default",
  type = "button",
  className,
  ...props
}: ButtonProps) {
  return (
    <button
      type={type}
      data-variant={variant}
      data-size={size}
      className={clsx("btn", `btn-${variant}`, `btn-size-${size}`, className)}
      {...props}
    />
  );
}
