import { hazardClassNumeral } from "../../foundation/vocabulary";

const CLASSES = [1, 2, 3, 4, 5] as const;

interface HazardClassChipsProps {
  /** The chosen class, or null for all. */
  value: number | null;
  onChange: (hazardClass: number | null) => void;
}

/** Chips I to V that keep the table to one hazard class; pressing the chosen one again lets all through. */
export function HazardClassChips({ value, onChange }: HazardClassChipsProps) {
  return (
    <div className="catalog-class-chips" role="group" aria-label="Класс опасности">
      {CLASSES.map((hazardClass) => (
        <button
          key={hazardClass}
          type="button"
          className="catalog-class-chip"
          aria-pressed={value === hazardClass}
          title={`${hazardClassNumeral(hazardClass)} класс опасности`}
          onClick={() => onChange(value === hazardClass ? null : hazardClass)}
        >
          {hazardClassNumeral(hazardClass)}
        </button>
      ))}
    </div>
  );
}
