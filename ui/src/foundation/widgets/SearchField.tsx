import type { ReactNode } from "react";
import { ResetButton } from "./ResetButton";

interface SearchFieldProps {
  /** The class of the row holding the field, its reset button and any further controls. */
  className: string;
  /** The field's accessible name and its hint. */
  label: string;
  placeholder: string;
  query: string;
  onQueryChange: (query: string) => void;
  /** What "Сброс" does; empties the field when not given. */
  onReset?: () => void;
  /** Further filters shown after the reset button. */
  children?: ReactNode;
}

/** A screen's search field followed by its "Сброс" button, in one row. */
export function SearchField({
  className,
  label,
  placeholder,
  query,
  onQueryChange,
  onReset,
  children,
}: SearchFieldProps) {
  return (
    <div className={className}>
      <input
        className="input-ref"
        type="search"
        aria-label={label}
        placeholder={placeholder}
        value={query}
        onChange={(event) => onQueryChange(event.target.value)}
      />
      <ResetButton onClick={onReset ?? (() => onQueryChange(""))} />
      {children}
    </div>
  );
}
