/** The server answered with a status outside 200 to 299. */
export class ApiError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
    this.name = "ApiError";
  }
}

/** The server answered with success, but its body is not JSON. */
export class BodyParseError extends Error {
  constructor(detail: string) {
    super(`Не удалось прочитать ответ сервера: ${detail}`);
    this.name = "BodyParseError";
  }
}

const ORGANIZATION_TEXT = "Укажите организацию или привяжите партию к организации";

/** Puts the server's technical field names into words a user understands. */
export function rewordErrorText(text: string): string {
  if (text.toLowerCase().includes("organization_id")) return ORGANIZATION_TEXT;
  return text.replace(/batch_id/gi, "идентификатор партии");
}

function detailEntryText(entry: unknown): string {
  if (typeof entry === "string") return entry;
  if (entry !== null && typeof entry === "object" && "msg" in entry) {
    const msg = (entry as { msg: unknown }).msg;
    return typeof msg === "string" ? msg : JSON.stringify(msg);
  }
  return JSON.stringify(entry);
}

function parsedDetail(body: string): unknown {
  try {
    const value: unknown = JSON.parse(body);
    return value !== null && typeof value === "object" && !Array.isArray(value)
      ? (value as { detail?: unknown }).detail
      : undefined;
  } catch {
    return undefined;
  }
}

/** The Russian message for a failed server answer, from its body and status. */
export function serverErrorText(body: string, status: number): string {
  const detail = parsedDetail(body);
  if (typeof detail === "string") return rewordErrorText(detail);
  if (Array.isArray(detail)) return rewordErrorText(detail.map(detailEntryText).join("; "));
  if (body === "") return rewordErrorText(`Ошибка сервера (${status})`);
  return rewordErrorText(body);
}
