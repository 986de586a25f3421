import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { deferred } from "../../test/deferred";
import { FakeHost, json } from "../../test/fakeHost";
import { renderSession } from "../../test/renderWithSession";
import type { ApiResponse } from "../server/apiResponse";
import { requestCache } from "../server/requestCache";
import { tabsForRole } from "./roles";
import { EMPTY_CREDENTIALS_TEXT, WRONG_CREDENTIALS_TEXT } from "./signIn";
import { useAuth } from "./useAuth";

interface ServerAnswers {
  login?: () => ApiResponse;
  user?: () => ApiResponse;
  logout?: () => ApiResponse;
}

function serverHost({ login, user, logout }: ServerAnswers) {
  return new FakeHost()
    .on("set_api_token", () => null)
    .onApi((_method, path) => {
      if (path === "auth/login") return (login ?? (() => json(401, undefined)))();
      if (path === "auth/user") return (user ?? (() => json(401, undefined)))();
      if (path === "auth/logout") return (logout ?? (() => json(204, undefined)))();
      return json(404, undefined);
    });
}

function sentLogin(host: FakeHost): unknown {
  const call = host.callsOf("api_request").find((c) => c.args.path === "auth/login");
  return call ? JSON.parse(String(call.args.body)) : undefined;
}

async function signIn(session: ReturnType<typeof renderSession>, login: string, password: string) {
  let answer: string | undefined;
  await act(async () => {
    answer = await session.result.current.signIn(login, password);
  });
  return answer;
}

describe("signIn", () => {
  it("removes every blank from the login and trims the password before sending them", async () => {
    const host = serverHost({
      login: () => json(200, { access_token: "t1", role: "chief", full_name: "Пётр Иванов" }),
      user: () => json(200, { role: "chief", full_name: "Пётр Иванов" }),
    });
    const session = renderSession();
    expect(await signIn(session, " iva nov@\tordavin.ru\n ", "  мой пароль  ")).toBeUndefined();
    expect(sentLogin(host)).toEqual({ email: "ivanov@ordavin.ru", password: "мой пароль" });
    expect(session.result.current.user).toEqual({
      login: "ivanov@ordavin.ru",
      fullName: "Пётр Иванов",
      role: "chief",
    });
    expect(host.callsOf("set_api_token")[0].args).toEqual({ token: "t1" });
  });

  it.each([
    ["a login of blanks", " \t ", "secret"],
    ["a password of blanks", "ivanov", "   "],
    ["both empty", "", ""],
  ])("answers the empty-input text for %s and sends nothing", async (_label, login, password) => {
    const host = serverHost({});
    const session = renderSession();
    expect(await signIn(session, login, password)).toBe(EMPTY_CREDENTIALS_TEXT);
    expect(host.calls).toEqual([]);
    expect(session.result.current.loading).toBe(false);
  });

  it.each([
    ["wrong credentials", () => json(401, { detail: "Invalid credentials" })],
    ["an answer without a token", () => json(200, { role: "chief", full_name: "Пётр" })],
    ["an answer with an empty token", () => json(200, { access_token: "" })],
  ])("answers the wrong-credentials text on %s and sets no token", async (_label, login) => {
    const host = serverHost({ login });
    const session = renderSession();
    expect(await signIn(session, "ivanov", "secret")).toBe(WRONG_CREDENTIALS_TEXT);
    expect(host.callsOf("set_api_token")).toEqual([]);
    expect(session.result.current.user).toBeNull();
    expect(session.result.current.loading).toBe(false);
  });

  it.each([
    [
      "an unreachable server",
      () => {
        throw new Error("Сеть недоступна: Couldn't connect to server");
      },
      "Сервер недоступен — проверьте подключение к интернету",
    ],
    [
      "a server error",
      () => json(502, undefined),
      "Сервер не смог выполнить вход (ошибка 502). Попробуйте позже.",
    ],
  ])("says it is the server, not the password, on %s", async (_label, login, text) => {
    const host = serverHost({ login });
    const session = renderSession();
    expect(await signIn(session, "ivanov", "secret")).toBe(text);
    expect(host.callsOf("set_api_token")).toEqual([]);
    expect(session.result.current.user).toBeNull();
    expect(session.result.current.loading).toBe(false);
  });

  it.each([
    [
      "the user record over the login answer",
      { role: "admin", full_name: "Из входа" },
      () => json(200, { role: "Ecologist ", full_name: "Из профиля" }),
      { role: "ecologist", fullName: "Из профиля" },
    ],
    [
      "the login answer when the user record has nulls",
      { role: " CHIEF", full_name: "Из входа" },
      () => json(200, { role: null, full_name: null }),
      { role: "chief", fullName: "Из входа" },
    ],
    [
      "the login before its @ when neither has a name or role",
      {},
      () => json(500, undefined),
      { role: "", fullName: "p.ivanov" },
    ],
    [
      "the login answer when the user cannot be read",
      { role: "manager", full_name: "М" },
      () => {
        throw new Error("нет связи");
      },
      { role: "manager", fullName: "М" },
    ],
  ])("takes role and name from %s", async (_label, loginFields, user, expected) => {
    serverHost({ login: () => json(200, { access_token: "t", ...loginFields }), user });
    const session = renderSession();
    expect(await signIn(session, "p.ivanov@ordavin.ru", "x")).toBeUndefined();
    expect(session.result.current.user).toEqual({ login: "p.ivanov@ordavin.ru", ...expected });
  });

  it("gives an ecologist written with a capital and a blank the ecologist's seven tabs", async () => {
    serverHost({
      login: () => json(200, { access_token: "t", role: "Ecologist " }),
      user: () => json(401, undefined),
    });
    const session = renderSession();
    await signIn(session, "eco", "x");
    expect(tabsForRole(session.result.current.user?.role ?? "")).toHaveLength(7);
  });

  it("is loading while the attempt runs and hands the token over before reading the user", async () => {
    const loginAnswer = deferred<ApiResponse>();
    const host = new FakeHost().on("set_api_token", () => null).onApi(() => json(200, {}));
    host.on("api_request", (args) =>
      args.path === "auth/login" ? loginAnswer.promise : json(200, { role: "operator" }),
    );
    const session = renderSession();
    let pending!: Promise<string | undefined>;
    act(() => {
      pending = session.result.current.signIn("op", "x");
    });
    expect(session.result.current.loading).toBe(true);
    await act(async () => {
      loginAnswer.resolve(json(200, { access_token: "tok" }));
      await pending;
    });
    expect(session.result.current.loading).toBe(false);
    expect(host.calls.map((call) => call.command + " " + String(call.args.path ?? ""))).toEqual([
      "api_request auth/login",
      "set_api_token ",
      "api_request auth/user",
    ]);
  });
});

describe("signOut", () => {
  it("drops the token first, then empties the cache, the user, the search and the pending tab", async () => {
    const seenAtTokenDrop: boolean[] = [];
    serverHost({
      login: () => json(200, { access_token: "t", role: "chief" }),
      user: () => json(200, {}),
    }).on("set_api_token", (args) => {
      if (args.token === null) seenAtTokenDrop.push(requestCache.has("departments"));
      return null;
    });
    const session = renderSession();
    await signIn(session, "chief", "x");
    await requestCache.read("departments", async () => []);
    act(() => {
      session.result.current.setGlobalSearch("ПР-12");
      session.result.current.setPendingTab("operations");
    });
    await act(() => session.result.current.signOut());
    expect(seenAtTokenDrop).toEqual([true]);
    expect(requestCache.has("departments")).toBe(false);
    expect(session.result.current).toMatchObject({
      user: null,
      globalSearch: "",
      pendingTab: null,
    });
  });

  it.each([
    ["answered", () => json(204, undefined)],
    ["refused", () => json(401, { detail: "Сессия недействительна или истекла, войдите снова" })],
    [
      "unreachable",
      () => {
        throw new Error("Сервер недоступен");
      },
    ],
  ])(
    "asks the server to end the session before the host drops the token (%s)",
    async (_case, logout) => {
      const order: string[] = [];
      const host = serverHost({
        login: () => json(200, { access_token: "t", role: "chief" }),
        user: () => json(200, {}),
        logout: () => {
          order.push("auth/logout");
          return logout();
        },
      }).on("set_api_token", (args) => {
        if (args.token === null) order.push("token dropped");
        return null;
      });
      const session = renderSession();
      await signIn(session, "chief", "x");
      await act(() => session.result.current.signOut());
      expect(order).toEqual(["auth/logout", "token dropped"]);
      const logoutCall = host.callsOf("api_request").find((c) => c.args.path === "auth/logout");
      expect(logoutCall?.args.method).toBe("POST");
      expect(session.result.current.user).toBeNull();
    },
  );

  it("still ends the local session when the host cannot drop the token", async () => {
    new FakeHost().on("set_api_token", () => {
      throw new Error("host gone");
    });
    const session = renderSession();
    act(() => session.result.current.setGlobalSearch("abc"));
    await act(async () => {
      await expect(session.result.current.signOut()).rejects.toThrow("host gone");
    });
    expect(session.result.current.globalSearch).toBe("");
  });
});

describe("useAuth", () => {
  it("reports use outside the provider", () => {
    expect(() => renderHook(() => useAuth())).toThrow("useAuth must be used within AuthProvider");
  });
});
