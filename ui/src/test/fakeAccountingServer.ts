import { FakeHost, json } from "./fakeHost";

/** The demo users of the tests: one per role, and one whose role no predicate knows. */
export const TEST_USERS = [
  { email: "operator@test.ru", full_name: "Оператор Тестовый", role: "operator" },
  { email: "chief@test.ru", full_name: "Начальник Тестовый", role: "chief" },
  { email: "ecologist@test.ru", full_name: "Эколог Тестовый", role: "ecologist" },
  { email: "admin@test.ru", full_name: "Администратор Тестовый", role: "admin" },
  { email: "manager@test.ru", full_name: "Менеджер Тестовый", role: "manager" },
] as const;

export const TEST_PASSWORD = "секрет 123";

/**
 * A host whose `api_request` answers like a small accounting server: health while `up`, sign-in
 * for the test users, the current user for the token the host holds, and empty lists for reads.
 */
export class FakeAccountingServer {
  readonly host = new FakeHost();
  up = true;
  private token: string | null = null;

  constructor() {
    this.host.on("set_api_token", (args) => {
      this.token = (args.token as string | null) ?? null;
      return null;
    });
    this.host.onApi((method, path, body) => {
      if (!this.up) throw new Error("Ошибка сети: Couldn't connect to server");
      if (path === "core/health") return json(200, { status: "ok" });
      if (method === "POST" && path === "auth/login") return this.login(body);
      const user = TEST_USERS.find((candidate) => `token-${candidate.email}` === this.token);
      if (!user) return json(401, { detail: "Требуется вход" });
      if (path === "auth/user") return json(200, user);
      if (path === "reporting/dashboard") return json(200, {});
      return json(200, []);
    });
  }

  private login(body: unknown) {
    const fields = typeof body === "string" ? JSON.parse(body) : body;
    const { email, password } = fields as { email: string; password: string };
    const user = TEST_USERS.find((candidate) => candidate.email === email);
    if (!user || password !== TEST_PASSWORD) return json(401, { detail: "Неверные данные" });
    return json(200, {
      access_token: `token-${email}`,
      role: user.role,
      full_name: user.full_name,
    });
  }

  /** The `api_request` calls made for one path. */
  requestsTo(path: string) {
    return this.host.callsOf("api_request").filter((call) => call.args.path === path);
  }

  get heldToken() {
    return this.token;
  }
}
