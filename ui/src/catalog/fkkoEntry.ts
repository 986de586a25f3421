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

/**
 * Hands out one string for every equal text, so that a text repeated in thousands of records is
 * held once instead of once per record. Neighbouring records mostly repeat the previous text,
 * which is recognised before the table is consulted.
 */
class TextPool {
  private readonly held = new Map<string, string>();
  private readonly previous: unknown[] = [];

  share(slot: number, value: unknown): unknown {
    if (typeof value !== "string") return value;
    const last = this.previous[slot];
    if (value === last) return last;
    let text = this.held.get(value);
    if (text === undefined) {
      text = value;
      this.held.set(value, value);
    }
    this.previous[slot] = text;
    return text;
  }
}

type FileRecord = Record<string, unknown>;

/**
 * A record of the full file, every field present, is built in one go; any other goes field by
 * field. The fields are read by name, which the engine looks up quicker than through a list of
 * names in code that runs once.
 */
function entryOf(id: number, source: FileRecord, pool: TextPool): FkkoEntry {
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
    return partialEntry(id, source, pool);
  }
  return {
    id,
    code: code as string,
    name: name as string,
    fkko_code: fkko_code as string,
    hazard_class: hazard_class as number | null,
    production: pool.share(0, production) as string,
    process: pool.share(1, process) as string,
    aggregate_state: pool.share(2, aggregate_state) as string,
    criterion: pool.share(3, criterion) as string,
    document_basis: pool.share(4, document_basis) as string,
    recycling_technology: pool.share(5, recycling_technology) as string,
    economic_note: pool.share(6, economic_note) as string,
  };
}

/** Any other record: the fields it has, a missing hazard class as null. */
function partialEntry(id: number, source: FileRecord, pool: TextPool): FkkoEntry {
  const entry: Record<string, unknown> = { id };
  FILE_FIELDS.forEach((field, f) => {
    // The descriptive fields (from the fifth on) repeat their texts.
    if (field in source) entry[field] = f < 4 ? source[field] : pool.share(f - 4, source[field]);
  });
  entry.hazard_class = source.hazard_class ?? null;
  return entry as unknown as FkkoEntry;
}

/**
 * Numbers the file's records in file order and copies their fields as they are; equal
 * descriptive texts end up as one string.
 */
export function numberRecords(records: readonly unknown[]): FkkoEntry[] {
  const pool = new TextPool();
  const entries = new Array<FkkoEntry>(records.length);
  for (let index = 0; index < records.length; index += 1) {
    const record = records[index];
    const source = (record !== null && typeof record === "object" ? record : {}) as FileRecord;
    entries[index] = entryOf(index + 1, source, pool);
  }
  return entries;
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
