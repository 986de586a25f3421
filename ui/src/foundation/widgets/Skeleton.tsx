import { clsx } from "clsx";
import type { ComponentProps } from "react";

/** A pulsing placeholder shown while a screen loads its first data. */
export function Skeleton({
  className,
  "aria-label": label = "Загрузка",
  ...props
}: ComponentProps<"div">) {
  return (
    <div
      role="status"
      aria-busy="true"
      aria-label={label}
      className={clsx("skeleton", className)}
      {...props}
    />
  );
}
