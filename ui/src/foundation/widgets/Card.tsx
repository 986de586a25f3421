import { clsx } from "clsx";
import type { ComponentProps } from "react";

/** A rounded panel in the card colour. */
export function Card({ className, ...props }: ComponentProps<"div">) {
  return <div className={clsx("card", className)} {...props} />;
}

export function CardHeader({ className, ...props }: ComponentProps<"div">) {
  return <div className={clsx("card-header", className)} {...props} />;
}

export function CardTitle({ className, children, ...props }: ComponentProps<"h3">) {
  return (
    <h3 className={clsx("card-title", className)} {...props}>
      {children}
    </h3>
  );
}

export function CardContent({ className, ...props }: ComponentProps<"div">) {
  return <div className={clsx("card-content", className)} {...props} />;
}
