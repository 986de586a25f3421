import { json } from "../fakeHost";
import { findBatch } from "./batches";
import { BodyFields, fail, failFields, type Call, type Route } from "./routing";
import {
  HOUR_MS,
  gramsToTons,
  isoLocalTime,
  nextId,
  tonsToGrams,
  type AccountingStore,
  type OperationRecord,
} from "./store";

const OPERATION_TYPES = ["processing", "disposal", "export", "transfer"];

/** The processing of 2 t of the seeded batch 3 by the first organization. */
export function seedOperations(now: number): OperationRecord[] {
  return [
    {
      id: 1,
      batch_id: 3,
      operation_type: "processing",
      quantity_grams: 2_000_000,
      organization_id: 1,
      notes: "",
      operation_at: isoLocalTime(now - 50 * HOUR_MS),
      user_id: 2,
    },
  ];
}

function operationJson(store: AccountingStore, operation: OperationRecord) {
  return {
    id: operation.id,
    batch_id: operation.batch_id,
    batch_code: findBatch(store, operation.batch_id)?.code ?? "",
    operation_type: operation.operation_type,
    quantity_tons: gramsToTons(operation.quantity_grams),
    organization_id: operation.organization_id,
    notes: operation.notes,
    operation_at: operation.operation_at,
    user_name: store.users.find((user) => user.id === operation.user_id)?.full_name ?? null,
  };
}

function fieldFailure(field: string, msg: string) {
  return failFields([{ field, msg, type: "value_error" }]);
}

/** Applies an operation to its batch's balance: never more than what is left of it. */
function createOperation({ store, user, body, now }: Call) {
  const fields = new BodyFields(body);
  const batchId = fields.integer("batch_id", "batch_id", true);
  const type = fields.text("operation_type", "Тип операции", true);
  if (type !== undefined && !OPERATION_TYPES.includes(type)) {
    fields.add(
      "operation_type",
      "Тип операции: допустимы processing, disposal, export, transfer",
      "enum",
    );
  }
  const tons = fields.number("quantity_tons", "Количество, т", true);
  const grams = tons === undefined ? undefined : tonsToGrams(tons);
  if (tons !== undefined && grams === undefined) {
    fields.add("quantity_tons", "Количество, т: должно быть больше 0", "greater_than");
  }
  const organizationId = fields.integer("organization_id", "organization_id", true);
  const notes = fields.text("notes", "Примечание", false) ?? "";
  if (!fields.valid) return failFields(fields.errors);

  const batch = findBatch(store, batchId);
  if (!batch) return fieldFailure("batch_id", "batch_id: партия не найдена");
  if (!store.organizations.some((organization) => organization.id === organizationId)) {
    return fieldFailure("organization_id", "organization_id: организация не найдена");
  }
  if (batch.status === "rejected") {
    return fail(409, `Партия ${batch.code} отклонена: операции с ней невозможны`);
  }
  if (grams! > batch.remaining_grams) {
    return fieldFailure(
      "quantity_tons",
      `Количество превышает остаток партии: осталось ${gramsToTons(batch.remaining_grams)} т`,
    );
  }
  batch.remaining_grams -= grams!;
  if (type === "processing") batch.processed_grams += grams!;
  if (type === "disposal") batch.disposed_grams += grams!;
  batch.organization_id ??= organizationId!;
  batch.status = batch.remaining_grams === 0 ? "completed" : "processing";
  const operation: OperationRecord = {
    id: nextId(store.operations),
    batch_id: batch.id,
    operation_type: type!,
    quantity_grams: grams!,
    organization_id: organizationId!,
    notes,
    operation_at: isoLocalTime(now),
    user_id: user.id,
  };
  store.operations.push(operation);
  return json(201, {
    ...operationJson(store, operation),
    remaining_tons: gramsToTons(batch.remaining_grams),
  });
}

function listOperations({ store, query }: Call) {
  const text = query.get("batch_id");
  if (text !== null && !/^-?\d+$/u.test(text)) {
    return fieldFailure("batch_id", "batch_id: ожидается целое число");
  }
  const batchId = text === null ? undefined : Number(text);
  return json(
    200,
    store.operations
      .filter((operation) => batchId === undefined || operation.batch_id === batchId)
      .sort((a, b) => b.id - a.id)
      .map((operation) => operationJson(store, operation)),
  );
}

export const OPERATION_ROUTES: Route[] = [
  {
    method: "POST",
    path: /^accounting\/operations$/u,
    right: "record_operations",
    answer: createOperation,
  },
  { method: "GET", path: /^accounting\/operations$/u, right: "read", answer: listOperations },
];
