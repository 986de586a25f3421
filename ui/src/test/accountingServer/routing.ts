import type { ApiResponse } from "../../foundation/server/apiResponse";
import { json } from "../fakeHost";
import type { AccountingStore, UserRecord } from "./store";

/** What a role may do, as the server grants it; admin may do everything. */
export type Right = "read" | "register_batches" | "classify" | "record_operations" | "reports";

/** One request as a route sees it: the signed-in user, the path's numbers and the query. */
export interface Call {
  store: AccountingStore;
  user: UserRecord;
  body: unknown;
  params: number[];
  query: URLSearchParams;
  now: number;
}

export interface Route {
  method: "GET" | "POST" | "PATCH";
  /** The whole path without its query; groups capture decimal ids. */
  path: RegExp;
  /** Null for the calls that need no sign-in. */
  right: Right | null;
  answer: (call: Call) => ApiResponse;
}

/** One host command that moves a file to or from the server, as the server's route sees it. */
export interface CommandCall {
  store: AccountingStore;
  user: UserRecord;
  args: Record<string, unknown>;
  now: number;
}

export interface CommandRoute {
  command: string;
  right: Right;
  /**
   * An upload answers with the server's response whatever its status; a download with the path
   * the host saved the file under, or with the server's failure, which the host turns into its
   * error text.
   */
  kind: "upload" | "download";
  answer: (call: CommandCall) => ApiResponse | string;
}

/** Where the fake host saves downloads: the transfer folders below APPDATA. */
export const TRANSFER_FOLDER = "/appdata/Ordavin";

/** The path a download is saved under: the asked name when it is not blank, else the default. */
export function savedPath(
  folder: "downloads" | "reports",
  fileName: unknown,
  defaultName: string,
): string {
  const asked = typeof fileName === "string" && fileName.trim() !== "" ? fileName : defaultName;
  return `${TRANSFER_FOLDER}/${folder}/${asked.replace(/[/\\:*?"<>|]/gu, "_")}`;
}

export function fail(status: number, detail: string): ApiResponse {
  return json(status, { detail });
}

/** A 422 listing field errors, each with `loc`, `msg` and `type`. */
export function failFields(errors: readonly FieldError[]): ApiResponse {
  return json(422, {
    detail: errors.map(({ field, msg, type }) => ({
      loc: field === "" ? ["body"] : ["body", field],
      msg,
      type,
    })),
  });
}

export interface FieldError {
  field: string;
  msg: string;
  type: string;
}

/** Typed reads of a JSON object body's fields that collect the server's field errors. */
export class BodyFields {
  readonly errors: FieldError[] = [];
  private readonly record: Record<string, unknown>;

  constructor(body: unknown) {
    const isObject = body !== null && typeof body === "object" && !Array.isArray(body);
    this.record = isObject ? (body as Record<string, unknown>) : {};
    if (!isObject) this.add("", "Тело запроса должно быть объектом JSON", "json_invalid");
  }

  get valid(): boolean {
    return this.errors.length === 0;
  }

  add(field: string, msg: string, type: string): void {
    this.errors.push({ field, msg, type });
  }

  private find(key: string, label: string, required: boolean): unknown {
    const value = this.record[key];
    if (value === undefined || value === null) {
      if (required) this.add(key, `${label}: обязательное поле`, "missing");
      return undefined;
    }
    return value;
  }

  text(key: string, label: string, required: boolean): string | undefined {
    const value = this.find(key, label, required);
    if (value === undefined) return undefined;
    if (typeof value === "string") return value;
    this.add(key, `${label}: ожидается текст`, "string_type");
    return undefined;
  }

  number(key: string, label: string, required: boolean): number | undefined {
    const value = this.find(key, label, required);
    if (value === undefined) return undefined;
    if (typeof value === "number" && Number.isFinite(value)) return value;
    this.add(key, `${label}: ожидается число`, "number_type");
    return undefined;
  }

  integer(key: string, label: string, required: boolean): number | undefined {
    const value = this.find(key, label, required);
    if (value === undefined) return undefined;
    if (typeof value === "number" && Number.isInteger(value)) return value;
    this.add(key, `${label}: ожидается целое число`, "int_type");
    return undefined;
  }
}

/** A text without its leading and trailing blanks, or null when nothing is left. */
export function nonEmpty(text: string | undefined): string | null {
  const trimmed = text?.trim() ?? "";
  return trimmed === "" ? null : trimmed;
}
