import { json } from "../fakeHost";
import { BodyFields, fail, failFields, type Right, type Route } from "./routing";
import type { AccountingStore, UserRecord } from "./store";

/** The demo users of the tests: one per role, and one whose role no predicate knows. */
export const TEST_USERS = [
  { email: "operator@test.ru", full_name: "Оператор Тестовый", role: "operator" },
  { email: "chief@test.ru", full_name: "Начальник Тестовый", role: "chief" },
  { email: "ecologist@test.ru", full_name: "Эколог Тестовый", role: "ecologist" },
  { email: "admin@test.ru", full_name: "Администратор Тестовый", role: "admin" },
  { email: "manager@test.ru", full_name: "Менеджер Тестовый", role: "manager" },
] as const;

export const TEST_PASSWORD = "секрет 123";

export type TestRole = (typeof TEST_USERS)[number]["role"];

export function testUser(role: TestRole) {
  return TEST_USERS.find((user) => user.role === role)!;
}

export function seedUsers(): UserRecord[] {
  return TEST_USERS.map((user, index) => ({ ...user, id: index + 1, password: TEST_PASSWORD }));
}

const RIGHTS: Record<string, readonly Right[]> = {
  operator: ["read", "register_batches"],
  chief: ["read", "record_operations", "reports"],
  ecologist: ["read", "classify", "reports"],
};

export function hasRight(user: UserRecord, right: Right): boolean {
  return user.role === "admin" || (RIGHTS[user.role]?.includes(right) ?? false);
}

export function isKnownRole(role: string): boolean {
  return role === "admin" || Object.hasOwn(RIGHTS, role);
}

export function tokenOf(user: { email: string }): string {
  return `token-${user.email}`;
}

/** The user of a held token; the failure the server answers otherwise. */
export function authenticate(store: AccountingStore, token: string | null) {
  if (token === null) return fail(401, "Требуется вход в систему");
  const userId = store.sessions.get(token);
  const user = store.users.find((candidate) => candidate.id === userId);
  if (!user) return fail(401, "Сессия недействительна или истекла, войдите снова");
  if (!isKnownRole(user.role)) return fail(403, "Недостаточно прав");
  return user;
}

export const AUTH_ROUTES: Route[] = [
  {
    method: "GET",
    path: /^core\/health$/u,
    right: null,
    answer: () => json(200, { status: "ok" }),
  },
  {
    method: "POST",
    path: /^auth\/login$/u,
    right: null,
    answer: ({ store, body }) => {
      const fields = new BodyFields(body);
      const email = fields.text("email", "Логин", true);
      const password = fields.text("password", "Пароль", true);
      if (!fields.valid) return failFields(fields.errors);
      const login = email!.trim().toLowerCase();
      const user = store.users.find((candidate) => candidate.email === login);
      if (!user || user.password !== password) return fail(401, "Неверный логин или пароль");
      const token = tokenOf(user);
      store.sessions.set(token, user.id);
      return json(200, {
        access_token: token,
        token_type: "bearer",
        expires_in: 43200,
        role: user.role,
        full_name: user.full_name,
      });
    },
  },
  {
    method: "GET",
    path: /^auth\/user$/u,
    right: "read",
    answer: ({ user }) =>
      json(200, { id: user.id, email: user.email, full_name: user.full_name, role: user.role }),
  },
];
