import type { SessionUser } from "./authContext";
import { ApiError } from "../server/apiError";
import { SERVER_UNREACHABLE_TEXT, isUnreachableFailure } from "../server/reachability";
import { fetchCurrentUser, requestLogin } from "../server/serverFacade";

export const EMPTY_CREDENTIALS_TEXT = "Введите логин и пароль";
export const WRONG_CREDENTIALS_TEXT =
  "Неверный логин или пароль. Проверьте данные и попробуйте снова.";
export const SIGN_IN_FAILED_TEXT = "Ошибка входа";

/** What the login screen says when the server failed, not the credentials. */
export function serverFailedText(status: number): string {
  return `Сервер не смог выполнить вход (ошибка ${status}). Попробуйте позже.`;
}

/** The login screen's text for a sign-in that the server could not judge. */
function loginFailureText(failure: unknown): string | undefined {
  if (isUnreachableFailure(failure)) return SERVER_UNREACHABLE_TEXT;
  if (failure instanceof ApiError) return serverFailedText(failure.status);
  return undefined;
}

export interface Credentials {
  login: string;
  password: string;
}

/** The login loses every whitespace character; the password only its outer blanks. */
export function normaliseCredentials(login: string, password: string): Credentials {
  return { login: login.replace(/\s/gu, ""), password: password.trim() };
}

function present(value: unknown): value is NonNullable<unknown> {
  return value !== undefined && value !== null;
}

/** The first of the values that is present, as text. */
function firstText(...values: unknown[]): string | undefined {
  const found = values.find(present);
  return found === undefined ? undefined : String(found);
}

/**
 * Signs in against the server: the token goes to the host, then the current user is read.
 * Resolves with the user, or with the text that the login screen shows: refused credentials and
 * answers without a token are told apart from a server that cannot be reached or has failed.
 */
export async function authenticate({
  login,
  password,
}: Credentials): Promise<SessionUser | string> {
  let answer;
  try {
    answer = await requestLogin(login, password);
  } catch (failure) {
    const text = loginFailureText(failure);
    if (text === undefined) throw failure;
    return text;
  }
  const token = answer?.access_token;
  if (!answer || typeof token !== "string" || token === "") return WRONG_CREDENTIALS_TEXT;

  const current = await fetchCurrentUser();
  const role = (firstText(current?.role, answer.role) ?? "").trim().toLowerCase();
  const fullName = firstText(current?.full_name, answer.full_name) ?? login.split("@")[0];
  return { login, fullName, role };
}
