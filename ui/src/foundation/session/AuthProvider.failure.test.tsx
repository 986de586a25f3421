import { act } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { renderSession } from "../../test/renderWithSession";
import type * as facade from "../server/serverFacade";
import { fetchCurrentUser } from "../server/serverFacade";
import { SIGN_IN_FAILED_TEXT } from "./signIn";

vi.mock("../server/serverFacade", async (importOriginal) => ({
  ...(await importOriginal<typeof facade>()),
  requestLogin: vi.fn(async () => ({ access_token: "t", role: "chief" })),
  fetchCurrentUser: vi.fn(),
}));

describe("signIn after an unexpected failure", () => {
  it.each([
    ["its own message", new Error("Сбой чтения профиля"), "Сбой чтения профиля"],
    ["the fixed text when it has none", new Error(""), SIGN_IN_FAILED_TEXT],
    ["the fixed text for a failure that is not an error", "broken", SIGN_IN_FAILED_TEXT],
  ])("answers %s and stays signed out", async (_label, failure, text) => {
    vi.mocked(fetchCurrentUser).mockRejectedValueOnce(failure);
    const session = renderSession();
    let answer: string | undefined;
    await act(async () => {
      answer = await session.result.current.signIn("chief", "x");
    });
    expect(answer).toBe(text);
    expect(session.result.current.user).toBeNull();
    expect(session.result.current.loading).toBe(false);
  });
});
