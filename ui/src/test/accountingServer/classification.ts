import { json } from "../fakeHost";
import { batchJson, findBatch } from "./batches";
import { BodyFields, fail, failFields, type Call, type Route } from "./routing";
import { HOUR_MS, isoLocalTime, nextId, type DecisionRecord } from "./store";

const MIN_NOTE_LENGTH = 3;

/** The decisions on the seeded batches 2 (classified) and 4 (rejected). */
export function seedDecisions(now: number): DecisionRecord[] {
  return [
    {
      id: 1,
      batch_id: 2,
      operation_type: "classify",
      operation_at: isoLocalTime(now - 29 * HOUR_MS),
      notes: "Класс подтверждён паспортом отхода",
      user_name: "Эколог Тестовый",
      old_hazard_class: 3,
      new_hazard_class: 3,
    },
    {
      id: 2,
      batch_id: 4,
      operation_type: "reject",
      operation_at: isoLocalTime(now - 199 * HOUR_MS),
      notes: "Нет паспорта отхода",
      user_name: "Эколог Тестовый",
      old_hazard_class: 1,
      new_hazard_class: 1,
    },
  ];
}

interface Decision {
  operationType: DecisionRecord["operation_type"];
  newStatus: string;
  note: string;
  newHazardClass: number | null;
}

function readNote(fields: BodyFields, key: string, label: string, tooShort: string) {
  const note = fields.text(key, label, true)?.trim();
  if (note !== undefined && note.length < MIN_NOTE_LENGTH) {
    fields.add(key, tooShort, "string_too_short");
  }
  return note ?? "";
}

function readClassify(fields: BodyFields): Decision {
  const hazard = fields.integer("hazard_class", "Класс опасности", true);
  if (hazard !== undefined && (hazard < 1 || hazard > 5)) {
    fields.add("hazard_class", "Класс опасности: допустимы значения от 1 до 5", "int_range");
  }
  const note = readNote(
    fields,
    "classification_note",
    "Заключение",
    "Заключение — минимум 3 символа",
  );
  return {
    operationType: "classify",
    newStatus: "classified",
    note,
    newHazardClass: hazard ?? null,
  };
}

function readReject(fields: BodyFields): Decision {
  const note = readNote(fields, "reason", "Причина", "Причина отклонения — минимум 3 символа");
  return { operationType: "reject", newStatus: "rejected", note, newHazardClass: null };
}

/** Records a decision on a batch that waits for one and answers the changed batch. */
function decide(read: (fields: BodyFields) => Decision) {
  return ({ store, user, body, params, now }: Call) => {
    const fields = new BodyFields(body);
    const decision = read(fields);
    if (!fields.valid) return failFields(fields.errors);
    const batch = findBatch(store, params[0]);
    if (!batch) return fail(404, "Партия не найдена");
    if (batch.status !== "accepted") {
      return fail(409, `Партия ${batch.code} не ожидает классификации (статус: ${batch.status})`);
    }
    const oldClass = batch.hazard_class;
    batch.status = decision.newStatus;
    batch.hazard_class = decision.newHazardClass ?? oldClass;
    store.decisions.push({
      id: nextId(store.decisions),
      batch_id: batch.id,
      operation_type: decision.operationType,
      operation_at: isoLocalTime(now),
      notes: decision.note,
      user_name: user.full_name,
      old_hazard_class: oldClass,
      new_hazard_class: batch.hazard_class,
    });
    return json(200, batchJson(store, batch));
  };
}

function history({ store, params }: Call) {
  if (!findBatch(store, params[0])) return fail(404, "Партия не найдена");
  return json(
    200,
    store.decisions
      .filter((decision) => decision.batch_id === params[0])
      .sort((a, b) => b.id - a.id),
  );
}

export const CLASSIFICATION_ROUTES: Route[] = [
  {
    method: "PATCH",
    path: /^accounting\/batches\/(\d+)\/classify$/u,
    right: "classify",
    answer: decide(readClassify),
  },
  {
    method: "PATCH",
    path: /^accounting\/batches\/(\d+)\/reject$/u,
    right: "classify",
    answer: decide(readReject),
  },
  {
    method: "GET",
    path: /^accounting\/batches\/(\d+)\/classification-history$/u,
    right: "read",
    answer: history,
  },
];
