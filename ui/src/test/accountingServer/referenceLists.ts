import { json } from "../fakeHost";
import { failFields, type FieldError, type Route } from "./routing";
import type { NamedRecord, WasteTypeRecord } from "./store";

export function seedDepartments(): NamedRecord[] {
  return [
    { id: 1, name: "Механический цех" },
    { id: 2, name: "Гальванический участок" },
    { id: 3, name: "Котельная" },
  ];
}

export function seedOrganizations(): NamedRecord[] {
  return [
    { id: 1, name: "ООО «ЭкоПереработка»" },
    { id: 2, name: "АО «Полигон ТКО»" },
  ];
}

export function seedWasteTypes(): WasteTypeRecord[] {
  return [
    {
      id: 1,
      code: "WT-SLUDGE",
      name: "Осадок очистных сооружений",
      fkko_code: "7 22 200 01 39 4",
      hazard_class: 4,
      aggregate_state: "прочие дисперсные системы",
      registration_allowed: true,
    },
    {
      id: 2,
      code: "WT-OIL",
      name: "Отходы минеральных масел моторных",
      fkko_code: "4 06 110 01 31 3",
      hazard_class: 3,
      aggregate_state: "жидкое в жидком",
      registration_allowed: true,
    },
    {
      id: 3,
      code: "WT-LAMPS",
      name: "Лампы ртутные, утратившие потребительские свойства",
      fkko_code: "4 71 101 01 52 1",
      hazard_class: 1,
      aggregate_state: "изделия из нескольких материалов",
      registration_allowed: false,
    },
  ];
}

function named(list: readonly NamedRecord[]) {
  return json(
    200,
    [...list].sort((a, b) => a.name.localeCompare(b.name) || a.id - b.id),
  );
}

/** A whole number query parameter between low and high, or the fallback when absent. */
function queryNumber(
  query: URLSearchParams,
  key: string,
  fallback: number,
  [low, high]: [number, number],
  errors: FieldError[],
): number {
  const text = query.get(key);
  if (text === null) return fallback;
  const value = /^-?\d+$/u.test(text) ? Number(text) : Number.NaN;
  if (Number.isInteger(value) && value >= low && value <= high) return value;
  errors.push({
    field: key,
    msg: `${key}: ожидается целое число от ${low} до ${high}`,
    type: "int_range",
  });
  return fallback;
}

export const REFERENCE_LIST_ROUTES: Route[] = [
  {
    method: "GET",
    path: /^core\/departments$/u,
    right: "read",
    answer: ({ store }) => named(store.departments),
  },
  {
    method: "GET",
    path: /^core\/organizations$/u,
    right: "read",
    answer: ({ store }) => named(store.organizations),
  },
  {
    method: "GET",
    path: /^core\/waste-types$/u,
    right: "read",
    answer: ({ store, query }) => {
      const errors: FieldError[] = [];
      const page = queryNumber(query, "page", 1, [1, 1_000_000], errors);
      const pageSize = queryNumber(query, "page_size", 500, [1, 1000], errors);
      if (errors.length > 0) return failFields(errors);
      const start = (page - 1) * pageSize;
      return json(200, {
        items: store.wasteTypes.slice(start, start + pageSize),
        total: store.wasteTypes.length,
        page,
        page_size: pageSize,
      });
    },
  },
];
