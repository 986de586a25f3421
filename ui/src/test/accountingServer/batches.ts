import { json } from "../fakeHost";
import { BodyFields, fail, failFields, nonEmpty, type Call, type Route } from "./routing";
import {
  HOUR_MS,
  gramsToTons,
  isoLocalTime,
  nextId,
  tonsToGrams,
  type AccountingStore,
  type BatchRecord,
} from "./store";

const MAX_CODE_LENGTH = 64;

/** Tons per unit: a cubic metre counts as 1.5 t and a litre as 1 kg. */
const TONS_PER_UNIT: Record<string, number> = { t: 1, kg: 0.001, m3: 1.5, l: 0.001 };

function seedBatch(
  now: number,
  fields: Pick<BatchRecord, "id" | "code" | "name" | "fkko_code" | "hazard_class" | "status"> &
    Partial<BatchRecord> & { tons: number; hoursAgo: number },
): BatchRecord {
  const { tons, hoursAgo, ...rest } = fields;
  const grams = tonsToGrams(tons)!;
  const receivedMs = now - hoursAgo * HOUR_MS;
  return {
    volume: tons,
    volume_unit: "t",
    received_grams: grams,
    processed_grams: 0,
    disposed_grams: 0,
    remaining_grams: grams,
    received_at: isoLocalTime(receivedMs),
    received_ms: receivedMs,
    storage_deadline_hours: 72,
    source_department: "Механический цех",
    composition: null,
    organization_id: null,
    ...rest,
  };
}

/**
 * Four batches: one waiting for classification, one classified, one half processed and one
 * rejected, received 2, 30, 100 and 200 hours ago (the third past its 72 hours).
 */
export function seedBatches(now: number): BatchRecord[] {
  return [
    seedBatch(now, {
      id: 1,
      code: "ПАР-001",
      name: "Осадок очистных сооружений",
      fkko_code: "7 22 200 01 39 4",
      hazard_class: 4,
      status: "accepted",
      tons: 2.5,
      hoursAgo: 2,
      composition: "Песок 60%, органика 40%",
    }),
    seedBatch(now, {
      id: 2,
      code: "ПАР-002",
      name: "Отходы минеральных масел моторных",
      fkko_code: "4 06 110 01 31 3",
      hazard_class: 3,
      status: "classified",
      tons: 1,
      hoursAgo: 30,
      source_department: "Котельная",
    }),
    seedBatch(now, {
      id: 3,
      code: "ПАР-003",
      name: "Осадок очистных сооружений",
      fkko_code: "7 22 200 01 39 4",
      hazard_class: 4,
      status: "processing",
      tons: 5,
      hoursAgo: 100,
      processed_grams: 2_000_000,
      remaining_grams: 3_000_000,
      organization_id: 1,
    }),
    seedBatch(now, {
      id: 4,
      code: "ПАР-004",
      name: "Лампы ртутные, утратившие потребительские свойства",
      fkko_code: "4 71 101 01 52 1",
      hazard_class: 1,
      status: "rejected",
      tons: 0.05,
      hoursAgo: 200,
      source_department: "Гальванический участок",
    }),
  ];
}

export function findBatch(store: AccountingStore, id: number | undefined) {
  return store.batches.find((batch) => batch.id === id);
}

/** A batch as the server sends it, with its documents. */
export function batchJson(store: AccountingStore, batch: BatchRecord) {
  return {
    id: batch.id,
    code: batch.code,
    name: batch.name,
    fkko_code: batch.fkko_code,
    hazard_class: batch.hazard_class,
    status: batch.status,
    volume: batch.volume,
    volume_unit: batch.volume_unit,
    volume_tons: gramsToTons(batch.received_grams),
    processed_tons: gramsToTons(batch.processed_grams),
    disposed_tons: gramsToTons(batch.disposed_grams),
    remaining_tons: gramsToTons(batch.remaining_grams),
    received_at: batch.received_at,
    storage_deadline_hours: batch.storage_deadline_hours,
    source_department: batch.source_department,
    composition: batch.composition,
    organization_id: batch.organization_id,
    documents: store.documents
      .filter((document) => document.batch_id === batch.id)
      .map(({ batch_id: _batchId, ...document }) => document),
  };
}

const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/u;

function listBatches({ store, query }: Call) {
  const param = (key: string) => nonEmpty(query.get(key) ?? undefined);
  const status = param("status")?.toLowerCase();
  const dateFrom = param("date_from");
  const dateTo = param("date_to");
  const department = param("source_department");
  const wrongDates = [
    ["date_from", dateFrom],
    ["date_to", dateTo],
  ].filter(([, value]) => value != null && !ISO_DATE.test(value));
  if (wrongDates.length > 0) {
    return failFields(
      wrongDates.map(([key]) => ({
        field: key!,
        msg: `${key}: ожидается дата ГГГГ-ММ-ДД`,
        type: "date_type",
      })),
    );
  }
  const day = (batch: BatchRecord) => batch.received_at.slice(0, 10);
  const listed = store.batches
    .filter(
      (batch) =>
        (status == null || batch.status.toLowerCase() === status) &&
        (dateFrom == null || day(batch) >= dateFrom) &&
        (dateTo == null || day(batch) <= dateTo) &&
        (department == null || batch.source_department === department),
    )
    .sort((a, b) => b.id - a.id);
  return json(
    200,
    listed.map((batch) => batchJson(store, batch)),
  );
}

function readNewBatch(body: unknown, now: number) {
  const fields = new BodyFields(body);
  const code = fields.text("code", "Код партии", true)?.trim();
  if (code === "") fields.add("code", "Код партии: не может быть пустым", "string_too_short");
  if (code !== undefined && code.length > MAX_CODE_LENGTH) {
    fields.add("code", "Код партии: не длиннее 64 символов", "string_too_long");
  }
  const name = fields.text("name", "Наименование", true)?.trim() ?? "";
  const fkkoCode = fields.text("fkko_code", "Код ФККО", true)?.trim() ?? "";
  const hazard = fields.integer("hazard_class", "Класс опасности", true);
  if (hazard !== undefined && (hazard < 1 || hazard > 5)) {
    fields.add("hazard_class", "Класс опасности: допустимы значения от 1 до 5", "int_range");
  }
  const volume = fields.number("volume", "Объём", true);
  const unit = fields.text("volume_unit", "Единица объёма", true);
  const factor = unit === undefined ? undefined : TONS_PER_UNIT[unit];
  if (unit !== undefined && factor === undefined) {
    fields.add("volume_unit", "Единица объёма: допустимы t, kg, m3, l", "enum");
  }
  const sentTons = fields.number("volume_tons", "Объём в тоннах", false);
  let grams = 0;
  if (volume !== undefined && volume <= 0) {
    fields.add("volume", "Объём: должен быть больше 0", "greater_than");
  } else if (volume !== undefined && factor !== undefined) {
    const converted = tonsToGrams(volume * factor);
    if (converted === undefined) {
      fields.add("volume", "Объём: слишком мал или слишком велик", "value_error");
    } else if (sentTons !== undefined && tonsToGrams(sentTons) !== converted) {
      fields.add(
        "volume_tons",
        `Объём в тоннах: не соответствует объёму и единице (ожидается ${gramsToTons(converted)})`,
        "value_error",
      );
    }
    grams = converted ?? 0;
  }
  const hours = fields.integer("storage_deadline_hours", "Срок хранения (ч)", true);
  if (hours !== undefined && hours < 0) {
    fields.add(
      "storage_deadline_hours",
      "Срок хранения (ч): не может быть отрицательным",
      "greater_than_equal",
    );
  }
  const department = nonEmpty(fields.text("source_department", "Подразделение", false));
  const composition = nonEmpty(fields.text("composition", "Состав отходов", false));
  const organizationId = fields.integer("organization_id", "organization_id", false) ?? null;
  if (!fields.valid) return fields.errors;
  return {
    code: code!,
    name,
    fkko_code: fkkoCode,
    hazard_class: hazard!,
    status: "accepted",
    volume: volume!,
    volume_unit: unit!,
    received_grams: grams,
    processed_grams: 0,
    disposed_grams: 0,
    remaining_grams: grams,
    received_at: isoLocalTime(now),
    received_ms: now,
    storage_deadline_hours: hours!,
    source_department: department,
    composition,
    organization_id: organizationId,
  } satisfies Omit<BatchRecord, "id">;
}

function createBatch({ store, body, now }: Call) {
  const batch = readNewBatch(body, now);
  if (Array.isArray(batch)) return failFields(batch);
  if (store.batches.some((other) => other.code === batch.code)) {
    return fail(409, `Партия с кодом ${batch.code} уже существует`);
  }
  if (
    batch.organization_id !== null &&
    !store.organizations.some((organization) => organization.id === batch.organization_id)
  ) {
    return failFields([
      {
        field: "organization_id",
        msg: "organization_id: организация не найдена",
        type: "value_error",
      },
    ]);
  }
  const created = { ...batch, id: nextId(store.batches) };
  store.batches.push(created);
  return json(201, batchJson(store, created));
}

function balance({ store, params }: Call) {
  const batch = findBatch(store, params[0]);
  if (!batch) return fail(404, "Партия не найдена");
  return json(200, {
    batch_id: batch.id,
    batch_code: batch.code,
    status: batch.status,
    received_tons: gramsToTons(batch.received_grams),
    processed_tons: gramsToTons(batch.processed_grams),
    disposed_tons: gramsToTons(batch.disposed_grams),
    remaining_tons: gramsToTons(batch.remaining_grams),
  });
}

export const BATCH_ROUTES: Route[] = [
  { method: "GET", path: /^accounting\/batches$/u, right: "read", answer: listBatches },
  {
    method: "POST",
    path: /^accounting\/batches$/u,
    right: "register_batches",
    answer: createBatch,
  },
  {
    method: "GET",
    path: /^accounting\/batches\/(\d+)\/balance$/u,
    right: "read",
    answer: balance,
  },
];
