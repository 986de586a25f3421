/*
 * Exercises sign-in, session tokens and per-role access against the one server the suite shares.
 * Tests log in through Api and read back auth/user, open the server's SQLite file directly to
 * inspect or age stored sessions, and poll the server's standard error for request log lines.
 * Because one server and one token map serve the whole suite, a test that ends sessions must sign
 * the suite's users back in. The role matrix builds each call as a closure and runs it once per
 * role with that role's token and once with no token, comparing each status with its table.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "api_client.hpp"
#include "sqlite_db.hpp"

namespace ordavin::server::testing {
namespace {

class AuthAndRights : public ServerSuiteTest {};

TEST_F(AuthAndRights, LoginAnswersTokenRoleAndFullNameForEveryRole) {
  const struct {
    const char* role;
    const char* full_name;
  } users[] = {{.role = "operator", .full_name = "Оператор Тестовый"},
               {.role = "chief", .full_name = "Начальник Тестовый"},
               {.role = "ecologist", .full_name = "Эколог Тестовый"},
               {.role = "admin", .full_name = "Администратор Тестовый"}};
  for (const auto& user : users) {
    // The login is matched without regard to case or surrounding blanks.
    std::string email = fixture_email(user.role);
    // Upper-casing only the first letter and adding a leading blank below checks that the login is
    // matched without regard to case or surrounding blanks.
    email[0] = static_cast<char>(std::toupper(email[0]));
    const Reply reply = suite->api.post(
        "auth/login", json{{"email", " " + email}, {"password", fixture_password(user.role)}});
    ASSERT_EQ(reply.status, 200) << user.role << ": " << reply.raw;
    EXPECT_EQ(reply.body["role"], user.role);
    EXPECT_EQ(reply.body["full_name"], user.full_name);
    // Without Base64 padding, 256 bits need at least 43 characters: 256 / 6 = 42.7, rounded up.
    const std::string token = reply.body["access_token"];
    // 256 random bits in URL-safe Base64.
    EXPECT_GE(token.size(), 43U);
    // The new token must work at once for auth/user, which must answer the same role and full name
    // as the login did.
    const Reply me = suite->api.get("auth/user", token);
    ASSERT_EQ(me.status, 200) << me.raw;
    EXPECT_EQ(me.body["role"], user.role);
    EXPECT_EQ(me.body["full_name"], user.full_name);
  }
}

TEST_F(AuthAndRights, WrongPasswordAndUnknownLoginGetTheSameRefusal) {
  // A real login with a wrong password, next to a login that does not exist, so the two refusals
  // can be compared.
  const Reply wrong = suite->api.post(
      "auth/login", json{{"email", fixture_email("chief")}, {"password", "chief-test-passX"}});
  const Reply unknown =
      suite->api.post("auth/login", json{{"email", "nobody@test.local"}, {"password", "x"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(wrong.body["detail"], "Неверный логин или пароль");
  // The whole bodies must match, not only the status, so a refused login does not show whether the
  // account exists.
  EXPECT_EQ(unknown.body, wrong.body);
}

TEST_F(AuthAndRights, LoginWithoutFieldsIsAValidationError) {
  const Reply reply = suite->api.post("auth/login", json{{"email", "a@b"}});
  ASSERT_EQ(reply.status, 422) << reply.raw;
  // A missing field is reported as a 422 detail entry whose loc is the list ["body", field name].
  EXPECT_EQ(reply.body["detail"][0]["loc"], json({"body", "password"}));
  EXPECT_EQ(reply.body["detail"][0]["msg"], "Пароль: обязательное поле");
  EXPECT_EQ(reply.body["detail"][0]["type"], "missing");
}

TEST_F(AuthAndRights, HealthNeedsNoTokenAndEverythingElseDoes) {
  EXPECT_EQ(suite->api.get("core/health").status, 200);
  // Each of these paths must refuse both a request with no token and one with a token the server
  // never issued, with a text detail.
  for (const char* path : {"auth/user", "core/departments", "accounting/batches",
                           "reporting/dashboard", "core/waste-types"}) {
    const Reply none = suite->api.get(path);
    EXPECT_EQ(none.status, 401) << path;
    EXPECT_TRUE(none.body["detail"].is_string()) << path;
    EXPECT_EQ(suite->api.get(path, "made-up-token").status, 401) << path;
  }
  const std::string token = suite->token("operator");
  const struct {
    std::string header;
    int status;
  } schemes[] = {{.header = "bearer " + token, .status = 200},
                 {.header = "BEARER " + token, .status = 200},
                 {.header = "Token " + token, .status = 401},
                 {.header = token, .status = 401}};
  for (const auto& c : schemes) {
    EXPECT_EQ(suite->api.send_raw_with_authorization("auth/user", c.header).status, c.status)
        << c.header;
  }
}

TEST_F(AuthAndRights, TokensAndPasswordsAreStoredOnlyAsHashes) {
  const std::string token = suite->api.login("ecologist");
  // Reads the server's database file directly, beside the running server, to see what it keeps for
  // sessions and users.
  Connection db((suite->data_dir() / "ordavin.db").string());
  auto sessions = db.query("SELECT token_hash FROM sessions");
  int rows = 0;
  while (sessions.step()) {
    ++rows;
    // No stored session value may equal or contain the token that was handed out.
    EXPECT_NE(sessions.text(0), token);
    EXPECT_EQ(sessions.text(0).find(token), std::string::npos);
  }
  EXPECT_GT(rows, 0);
  auto users = db.query("SELECT password_hash FROM users WHERE email = 'ecologist@test.local'");
  ASSERT_TRUE(users.step());
  // The stored password must be an Argon2id hash string, which starts with this prefix.
  EXPECT_TRUE(users.text(0).starts_with("$argon2id$")) << users.text(0);
}

TEST_F(AuthAndRights, LogoutRevokesItsTokenOnly) {
  const std::string leaving = suite->api.login("chief");
  // Two logins of the same user open two separate sessions, so revoking one can be told apart from
  // revoking both.
  const std::string staying = suite->api.login("chief");
  EXPECT_EQ(suite->api.post("auth/logout", json::object(), leaving).status, 204);
  EXPECT_EQ(suite->api.get("auth/user", leaving).status, 401);
  // A second logout with a revoked token is refused like any unknown token.
  EXPECT_EQ(suite->api.post("auth/logout", json::object(), leaving).status, 401);
  EXPECT_EQ(suite->api.get("auth/user", staying).status, 200);
}

TEST_F(AuthAndRights, ExpiredSessionIsRefused) {
  const std::string token = suite->api.login("chief");
  ASSERT_EQ(suite->api.get("auth/user", token).status, 200);
  {
    Connection db((suite->data_dir() / "ordavin.db").string());
    // Puts every session's expiry one second in the past, in Unix seconds, not only the one made
    // above.
    db.exec("UPDATE sessions SET expires_at = strftime('%s','now') - 1");
  }
  const Reply reply = suite->api.get("auth/user", token);
  EXPECT_EQ(reply.status, 401);
  // Other users' sessions were ended too by the update; sign the suite's users in again.
  for (auto& [role, t] : suite->tokens) t = suite->api.login(role);
}

TEST_F(AuthAndRights, RequestLogHasALinePerRequestAndNoSecrets) {
  const std::string password = fixture_password("operator");
  const Reply login = suite->api.post(
      "auth/login", json{{"email", fixture_email("operator")}, {"password", password}});
  ASSERT_EQ(login.status, 200);
  const std::string token = login.body["access_token"];
  EXPECT_EQ(suite->api.get("accounting/batches?status=accepted", token).status, 200);
  EXPECT_EQ(suite->api.get("accounting/batches/424242/balance", token).status, 404);
  // The line is written once the answer has gone out, so it may trail the answer a little.
  std::string log;
  // Polls up to 100 times at 50 ms, about 5 seconds, until the 404 line of the last request shows
  // in the log.
  for (int i = 0; i < 100 && log.find("424242/balance 404") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    log = suite->log_text();
  }
  EXPECT_EQ(log.find(password), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);
  // The request with the query string must be logged by its path only, so filter values stay out
  // of the log.
  EXPECT_EQ(log.find("status=accepted"), std::string::npos) << "the query is left out";
  std::vector<std::string> lines;
  std::istringstream stream(log);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  // Earlier tests of the shared suite also wrote lines, so only the last three lines are checked;
  // this bound also keeps the subtraction below from wrapping.
  ASSERT_GE(lines.size(), 3U);
  const std::regex expected[] = {
      std::regex(R"(POST /api/v1/auth/login 200 [0-9.]+ms)"),
      std::regex(R"(GET /api/v1/accounting/batches 200 [0-9.]+ms)"),
      std::regex(R"(GET /api/v1/accounting/batches/424242/balance 404 [0-9.]+ms)"),
  };
  // Each line is written when its answer has gone out, so the order of the last three lines
  // may differ from the order of the requests.
  for (const auto& pattern : expected) {
    int matches = 0;
    // regex_match must match the whole line; adding its bool counts the lines that match each
    // pattern, which must be exactly one.
    for (std::size_t k = lines.size() - 3; k < lines.size(); ++k) {
      matches += std::regex_match(lines[k], pattern);
    }
    EXPECT_EQ(matches, 1) << log;
  }
}

// One call of the rights table: how to make it, and the status each role must get.
struct RightCase {
  std::string name;
  // Makes the request with the given token; an empty token sends it without one.
  std::function<Reply(ServerSuite&, const std::string& token)> call;
  // Expected status keyed by role; RoleMatrix runs the call once for each role listed.
  std::map<std::string, int> status;
};

std::vector<RightCase> right_cases() {
  // Wraps a path into a call that GETs it with the token it is given.
  auto get = [](const std::string& path) {
    return [path](ServerSuite& s, const std::string& token) { return s.api.get(path, token); };
  };
  // Each run registers its own batch first as the operator, so one role's reject or classify
  // leaves the batch of the next role untouched.
  auto on_fresh_batch =
      [](const std::function<Reply(ServerSuite&, const std::string&, std::int64_t)>& f) {
        return [f](ServerSuite& s, const std::string& token) {
          const std::int64_t id = s.create_batch()["id"];
          return f(s, token, id);
        };
      };
  const std::map<std::string, int> all_read{
      {"operator", 200}, {"chief", 200}, {"ecologist", 200}, {"admin", 200}};
  // The forms are copied into the lambdas that capture them by value, so the returned calls stay
  // valid after this function returns.
  httplib::MultipartFormDataItems report_form{
      {.name = "report_type", .content = "batches_excel", .filename = "", .content_type = ""},
      {.name = "title", .content = "Реестр", .filename = "", .content_type = ""},
      {.name = "file",
       .content = "x",
       .filename = "r.xlsx",
       .content_type = "application/octet-stream"}};
  httplib::MultipartFormDataItems document_form{
      {.name = "document_type", .content = "confirming", .filename = "", .content_type = ""},
      {.name = "file",
       .content = "scan",
       .filename = "scan.pdf",
       .content_type = "application/octet-stream"}};
  return {
      {.name = "GET auth/user", .call = get("auth/user"), .status = all_read},
      {.name = "GET core/departments", .call = get("core/departments"), .status = all_read},
      {.name = "GET core/organizations", .call = get("core/organizations"), .status = all_read},
      {.name = "GET core/waste-types", .call = get("core/waste-types"), .status = all_read},
      {.name = "GET accounting/batches", .call = get("accounting/batches"), .status = all_read},
      {.name = "GET accounting/operations",
       .call = get("accounting/operations"),
       .status = all_read},
      {.name = "GET reporting/dashboard", .call = get("reporting/dashboard"), .status = all_read},
      {.name = "GET reporting/reports",
       .call = get("reporting/reports"),
       .status = {{"operator", 403}, {"chief", 200}, {"ecologist", 200}, {"admin", 200}}},
      {.name = "POST accounting/batches",
       .call =
           [](ServerSuite& s, const std::string& token) {
             // A fresh code on every call, so the operator and the admin both get 201 instead of a
             // code conflict.
             return s.api.post("accounting/batches", batch_body(s.next_code()), token);
           },
       .status = {{"operator", 201}, {"chief", 403}, {"ecologist", 403}, {"admin", 201}}},
      {.name = "PATCH classify",
       .call = on_fresh_batch([](ServerSuite& s, const std::string& token, std::int64_t id) {
         return s.api.patch("accounting/batches/" + std::to_string(id) + "/classify",
                            json{{"hazard_class", 1}, {"classification_note", "Класс подтверждён"}},
                            token);
       }),
       .status = {{"operator", 403}, {"chief", 403}, {"ecologist", 200}, {"admin", 200}}},
      {.name = "PATCH reject",
       .call = on_fresh_batch([](ServerSuite& s, const std::string& token, std::int64_t id) {
         return s.api.patch("accounting/batches/" + std::to_string(id) + "/reject",
                            json{{"reason", "Нет документов"}}, token);
       }),
       .status = {{"operator", 403}, {"chief", 403}, {"ecologist", 200}, {"admin", 200}}},
      {.name = "GET balance and history",
       .call = on_fresh_batch([](ServerSuite& s, const std::string& token, std::int64_t id) {
         const std::string base = "accounting/batches/" + std::to_string(id);
         const Reply balance = s.api.get(base + "/balance", token);
         // Returns the first reply that was not 200, so a refused balance request is what the
         // table checks.
         return balance.status != 200 ? balance
                                      : s.api.get(base + "/classification-history", token);
       }),
       .status = all_read},
      {.name = "POST accounting/operations",
       .call = on_fresh_batch([](ServerSuite& s, const std::string& token, std::int64_t id) {
         // Takes 0.1 t from the fresh 1 t batch, which leaves room for the operation; the
         // organization is the first one the suite knows.
         return s.api.post("accounting/operations",
                           json{{"batch_id", id},
                                {"operation_type", "processing"},
                                {"quantity_tons", 0.1},
                                {"organization_id", s.organization_id()},
                                {"notes", ""}},
                           token);
       }),
       .status = {{"operator", 403}, {"chief", 201}, {"ecologist", 403}, {"admin", 201}}},
      {.name = "POST batch document",
       .call = on_fresh_batch(
           [document_form](ServerSuite& s, const std::string& token, std::int64_t id) {
             return s.api.upload("accounting/batches/" + std::to_string(id) + "/documents",
                                 document_form, token);
           }),
       .status = {{"operator", 201}, {"chief", 201}, {"ecologist", 201}, {"admin", 201}}},
      {.name = "POST reporting/reports",
       .call =
           [report_form](ServerSuite& s, const std::string& token) {
             return s.api.upload("reporting/reports", report_form, token);
           },
       .status = {{"operator", 403}, {"chief", 201}, {"ecologist", 201}, {"admin", 201}}},
  };
}

TEST_F(AuthAndRights, RoleMatrix) {
  // The roles of a case come in map order: admin, chief, ecologist, operator.
  for (const auto& c : right_cases()) {
    for (const auto& [role, expected] : c.status) {
      const Reply reply = c.call(*suite, suite->token(role));
      EXPECT_EQ(reply.status, expected) << c.name << " as " << role << ": " << reply.raw;
      if (expected == 403) {
        // Every refusal for lack of rights must carry this same detail text.
        EXPECT_EQ(reply.body["detail"], "Недостаточно прав") << c.name;
      }
    }
    // Also runs the call with no token; calls built on a fresh batch still register it first
    // through the suite's own token.
    const Reply anonymous = c.call(*suite, "");
    EXPECT_EQ(anonymous.status, 401) << c.name << " without a token: " << anonymous.raw;
  }
}

}  // namespace
}  // namespace ordavin::server::testing
