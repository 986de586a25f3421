import type { ComponentProps } from "react";

function joined(base: string, extra: string | undefined): string {
  return extra ? `${base} ${extra}` : base;
}

/** A rounded panel in the card colour. */
export function Card({ className, ...props }: ComponentProps<"div">) {
  return <div className={joined("card", className)} {...props} />;
}

export function CardHeader({ className, ...props }: ComponentProps<"div">) {
  return <div className={joined("card-header", className)} {...props} />;
}

export function CardTitle({ className, children, ...props }: ComponentProps<"h3">) {
  return (
    <h3 className={joined("card-title", className)} {...props}>
      {children}
    </h3>
  );
}

export function CardContent({ className, ...props }: ComponentProps<"div">) {
  return <div className={joined("card-content", className)} {...props} />;
}
