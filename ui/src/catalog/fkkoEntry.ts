import type { WasteType } from "../foundation/server/serverTypes";

export type { WasteType };

/** One record of the FKKO catalog as held in memory, numbered by its place in the file. */
export interface FkkoEntry {
  /** The record's 1-based position in the file as read. */
  id: number;
  code: string;
  name: string;
  fkko_code: string;
  /** 1 to 5; null on group records. */
  hazard_class: number | null;
  production?: string;
  process?: string;
  aggregate_state?: string;
  criterion?: string;
  document_basis?: string;
  recycling_technology?: string;
  economic_note?: string;
}

/** A catalog record cut down to what the registration form offers. */
export type RegistrableEntry = Pick<
  FkkoEntry,
  "id" | "code" | "name" | "fkko_code" | "hazard_class"
>;

/** What the registration form picks from: local records, or server waste types after a fallback. */
export type RegistrableItem = RegistrableEntry | WasteType;

const FILE_FIELDS = [
  "code",
  "name",
  "fkko_code",
  "hazard_class",
  "production",
  "process",
  "aggregate_state",
  "criterion",
  "document_basis",
  "recycling_technology",
  "economic_note",
] as const;

/** Numbers the file's records in file order and copies their fields as they are. */
export function numberRecords(records: readonly unknown[]): FkkoEntry[] {
  return records.map((record, index) => {
    const source = (record !== null && typeof record === "object" ? record : {}) as Record<
      string,
      unknown
    >;
    const entry: Record<string, unknown> = { id: index + 1 };
    for (const field of FILE_FIELDS) {
      if (field in source) entry[field] = source[field];
    }
    entry.hazard_class = source.hazard_class ?? null;
    return entry as unknown as FkkoEntry;
  });
}

export function isHazardClass(value: unknown): boolean {
  return typeof value === "number" && value >= 1 && value <= 5;
}

export function toRegistrable({
  id,
  code,
  name,
  fkko_code,
  hazard_class,
}: FkkoEntry): RegistrableEntry {
  return { id, code, name, fkko_code, hazard_class };
}
