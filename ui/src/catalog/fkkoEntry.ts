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

/** The descriptive fields, whose texts repeat from record to record. */
const REPEATED_FIELDS = [
  "production",
  "process",
  "aggregate_state",
  "criterion",
  "document_basis",
  "recycling_technology",
  "economic_note",
] as const;

const FILE_FIELDS = ["code", "name", "fkko_code", "hazard_class", ...REPEATED_FIELDS] as const;

type FileRecord = Record<string, unknown>;

/**
 * A record of the full file, every field present, is built in one go; any other goes field by
 * field. The fields are read by name, which the engine looks up quicker than through a list of
 * names in code that runs once.
 */
function entryOf(id: number, source: FileRecord): FkkoEntry {
  const {
    code,
    name,
    fkko_code,
    hazard_class,
    production,
    process,
    aggregate_state,
    criterion,
    document_basis,
    recycling_technology,
    economic_note,
  } = source;
  if (
    code === undefined ||
    name === undefined ||
    fkko_code === undefined ||
    hazard_class === undefined ||
    production === undefined ||
    process === undefined ||
    aggregate_state === undefined ||
    criterion === undefined ||
    document_basis === undefined ||
    recycling_technology === undefined ||
    economic_note === undefined
  ) {
    return partialEntry(id, source);
  }
  return {
    id,
    code: code as string,
    name: name as string,
    fkko_code: fkko_code as string,
    hazard_class: hazard_class as number | null,
    production: production as string,
    process: process as string,
    aggregate_state: aggregate_state as string,
    criterion: criterion as string,
    document_basis: document_basis as string,
    recycling_technology: recycling_technology as string,
    economic_note: economic_note as string,
  };
}

/** Any other record: the fields it has, a missing hazard class as null. */
function partialEntry(id: number, source: FileRecord): FkkoEntry {
  const entry: Record<string, unknown> = { id };
  for (const field of FILE_FIELDS) {
    if (field in source) entry[field] = source[field];
  }
  entry.hazard_class = source.hazard_class ?? null;
  return entry as unknown as FkkoEntry;
}

/** Numbers the file's records in file order and copies their fields as they are. */
export function numberRecords(records: readonly unknown[]): FkkoEntry[] {
  const entries = new Array<FkkoEntry>(records.length);
  for (let index = 0; index < records.length; index += 1) {
    const record = records[index];
    const source = (record !== null && typeof record === "object" ? record : {}) as FileRecord;
    entries[index] = entryOf(index + 1, source);
  }
  return entries;
}

/**
 * Makes every equal descriptive text of the entries one string, in place: JSON.parse makes a
 * string per field of every record, while the catalog's 9.4 M characters hold about 1.2 M
 * distinct ones (the document basis alone repeats in every record). Neighbouring entries mostly
 * repeat the previous text, which is recognised before the table is consulted. The texts stay
 * equal, so nothing that reads the entries sees a difference; only the copies become garbage.
 */
export function shareRepeatedTexts(entries: readonly FkkoEntry[]): void {
  const held = new Map<string, string>();
  for (const field of REPEATED_FIELDS) {
    let previous: string | undefined;
    for (const entry of entries) {
      const value = entry[field];
      if (typeof value !== "string") continue;
      if (value === previous) {
        entry[field] = previous;
        continue;
      }
      let text = held.get(value);
      if (text === undefined) {
        text = value;
        held.set(value, value);
      }
      entry[field] = text;
      previous = text;
    }
  }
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
