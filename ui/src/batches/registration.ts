export interface UnitChoice {
  label: string;
  code: string;
  toTons: (volume: number) => number;
}

/** The units offered, in order; a cubic metre counts as 1.5 t and a litre as 1 kg. */
export const UNIT_CHOICES: readonly UnitChoice[] = [
  { label: "тонн", code: "t", toTons: (volume) => volume },
  { label: "кг", code: "kg", toTons: (volume) => volume / 1000 },
  { label: "м³", code: "m3", toTons: (volume) => volume * 1.5 },
  { label: "л", code: "l", toTons: (volume) => volume / 1000 },
];

function unitChoice(label: string): UnitChoice {
  return UNIT_CHOICES.find((choice) => choice.label === label) ?? UNIT_CHOICES[0];
}

/** The volume in tons for a volume in the unit shown as `unitLabel`. */
export function volumeToTons(volume: number, unitLabel: string): number {
  return unitChoice(unitLabel).toTons(volume);
}

const DEFAULT_DEADLINE_HOURS = 48;

/** The storage deadline in hours: the number the text starts with, 48 for none or 0. */
export function deadlineHours(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) && value !== 0 ? value : DEFAULT_DEADLINE_HOURS;
}

const P_CODE = /^[Pp]([0-9]+)$/u;

/** "P" and one more than the largest number among codes shaped P{digits}; "P1" for none. */
export function nextBatchCode(codes: readonly (string | null | undefined)[]): string {
  let largest = 0n;
  for (const code of codes) {
    const match = P_CODE.exec((code ?? "").trim());
    if (match && BigInt(match[1]) > largest) largest = BigInt(match[1]);
  }
  return `P${largest + 1n}`;
}

/** The registration form's fields as the batch creation reads them. */
export interface RegistrationFields {
  code: string;
  entry: { name?: unknown; fkko_code?: unknown; hazard_class?: unknown };
  volume: number;
  unitLabel: string;
  deadline: string;
  /** The chosen department's name; empty for "—". */
  department: string;
  composition: string;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** The body of a batch creation, its keys in a fixed order; empty optional keys left out. */
export function batchCreationBody(fields: RegistrationFields): Record<string, unknown> {
  const unit = unitChoice(fields.unitLabel);
  const body: Record<string, unknown> = {
    code: fields.code.trim(),
    name: textOf(fields.entry.name),
    fkko_code: textOf(fields.entry.fkko_code),
    hazard_class: fields.entry.hazard_class,
    volume: fields.volume,
    volume_unit: unit.code,
    volume_tons: volumeToTons(fields.volume, unit.label),
    storage_deadline_hours: deadlineHours(fields.deadline),
  };
  if (fields.department !== "") body.source_department = fields.department;
  const composition = fields.composition.trim();
  if (composition !== "") body.composition = composition;
  return body;
}

/** Whether a catalog entry may be registered: its hazard class is 1 to 5. */
export function isRegistrableClass(hazardClass: unknown): boolean {
  const value = typeof hazardClass === "number" ? hazardClass : 0;
  return value >= 1 && value <= 5;
}
