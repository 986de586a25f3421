import { rewordErrorText } from "../foundation/server/apiError";
import { DASH } from "../foundation/vocabulary";
import { CommandError } from "../foundation/server/invokeCommand";
import type { Batch } from "../foundation/server/serverTypes";

/** The classification dialog's own wording of the hazard classes. */
const CLASS_TEXTS = [
  "I — чрезвычайно опасные",
  "II — высокой опасности",
  "III — умеренной опасности",
  "IV — малоопасные",
  "V — практически неопасные",
];

export const NO_HAZARD_CLASS_TEXT = "У партии не указан класс опасности";
export const CONCLUSION_TOO_SHORT_TEXT = "Заключение — минимум 3 символа";
export const REASON_TOO_SHORT_TEXT = "Причина отклонения — минимум 3 символа";

const MIN_NOTE_LENGTH = 3;

function isHazardClass(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 1 && value <= 5;
}

export function classificationClassText(value: unknown): string {
  return isHazardClass(value) ? CLASS_TEXTS[value - 1] : DASH;
}

/** A batch's name in headings: its code, or the letter P and its id when it has none. */
export function batchLabel(batch: Pick<Batch, "id" | "code">): string {
  return batch.code ? batch.code : `P${batch.id}`;
}

export type Checked<T> = { ok: true; value: T } | { ok: false; error: string };

/** The classification to send: the batch's own class and the trimmed conclusion. */
export function checkClassification(
  hazardClass: unknown,
  conclusion: string,
): Checked<{ hazardClass: number; note: string }> {
  if (!isHazardClass(hazardClass)) return { ok: false, error: NO_HAZARD_CLASS_TEXT };
  const note = conclusion.trim();
  if (note.length < MIN_NOTE_LENGTH) return { ok: false, error: CONCLUSION_TOO_SHORT_TEXT };
  return { ok: true, value: { hazardClass, note } };
}

/** The rejection to send: the trimmed reason. */
export function checkRejection(reason: string): Checked<string> {
  const trimmed = reason.trim();
  if (trimmed.length < MIN_NOTE_LENGTH) return { ok: false, error: REASON_TOO_SHORT_TEXT };
  return { ok: true, value: trimmed };
}

/** The queue's batches whose code, name, FKKO code or department contain the trimmed query. */
export function searchQueue(batches: readonly Batch[], query: string): Batch[] {
  const needle = query.trim().toLowerCase();
  if (needle === "") return [...batches];
  return batches.filter((batch) =>
    [batch.code, batch.name, batch.fkko_code, batch.source_department].some((field) =>
      (field ?? "").toLowerCase().includes(needle),
    ),
  );
}

/** Tons with three decimals; nothing when the batch has no figure. */
export function tonsText(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(3) : "";
}

export const DECISION_FAILED_TEXT = "Ошибка";

/**
 * A failed decision in the screen's words: the server's message, or a fixed text for a failed
 * host command, whose text is the host's and not meant for this line.
 */
export function decisionFailureText(failure: unknown): string {
  if (failure instanceof CommandError) return DECISION_FAILED_TEXT;
  if (failure instanceof Error && failure.message) return rewordErrorText(failure.message);
  return DECISION_FAILED_TEXT;
}
