/*
 * Handles sign-in, sign-out, the current-user query and a health check. A sign-in flows through
 * credential parsing, the login throttle, a place among the sign-ins in flight, the user lookup, a
 * password check limited by the context's semaphore, and finally a write transaction that stores a
 * new session. The throttle, the in-flight counter and the semaphore live in the shared
 * ServerContext, so every worker thread sees the same limits. Sign-out deletes the session row of
 * the request's own token.
 */
#include <algorithm>
#include <atomic>

#include "clock_text.hpp"
#include "credentials.hpp"
#include "routes.hpp"
#include "text/ascii.hpp"

namespace ordavin::server {

namespace {

// Checked when the login is unknown, so that an unknown login costs as much time as a wrong
// password and does not reveal which logins exist.
const std::string& stand_in_hash() {
  // Hashed once, on first use; C++ runs the initialiser of a function-local static only once, even
  // across threads.
  static const std::string hash = hash_password("stand-in password never used");
  return hash;
}

struct Credentials {
  std::string email;
  std::string password;
};

std::expected<Credentials, Failure> read_credentials(const std::string& body) {
  auto object = parse_object_body(body);
  if (!object) return std::unexpected(object.error());
  FieldErrors errors;
  JsonFields fields(*object, errors);
  auto email = fields.text("email", "Логин", Presence::required);
  auto password = fields.text("password", "Пароль", Presence::required);
  // Any field error, or a field that came back empty, turns into the collected field failure.
  if (!errors.empty() || !email || !password) return std::unexpected(errors.failure());
  return Credentials{.email = ascii_lower(trim(*email)), .password = std::move(*password)};
}

struct StoredUser {
  std::int64_t id;
  std::string password_hash;
  std::string full_name;
  std::string role;
};

std::optional<StoredUser> find_user(Connection& db, const std::string& email) {
  auto row = db.query("SELECT id, password_hash, full_name, role FROM users WHERE email = ?");
  row.bind(email);
  // No row for the email means an unknown login.
  if (!row.step()) return std::nullopt;
  return StoredUser{.id = row.integer(0),
                    .password_hash = row.text(1),
                    .full_name = row.text(2),
                    .role = row.text(3)};
}

bool check_password(ServerContext& context, const std::optional<StoredUser>& user,
                    const std::string& password) {
  // Blocks while every slot is taken, so at most password_check_slots() hashes run at once.
  context.password_checks.acquire();
  // A hash is verified even for an unknown login so that both cases take the same time; the
  // `user.has_value()` below still refuses that case.
  const bool ok = verify_password(user ? user->password_hash : stand_in_hash(), password);
  context.password_checks.release();
  return ok && user.has_value();
}

// Sign-ins running or waiting for a password check at once; the rest are answered at once.
constexpr int max_logins_in_flight = 8;

// A place among the sign-ins in flight, held for the password check.
class LoginSlot {
 public:
  // The counter is always incremented and the destructor always decrements it, so a refused slot
  // undoes its own count. Example: with 8 in flight, a ninth raises it to 9, is not held, gets
  // 503, and puts it back to 8.
  explicit LoginSlot(std::atomic<int>& in_flight)
      : m_in_flight(in_flight), m_held(++in_flight <= max_logins_in_flight) {}
  LoginSlot(const LoginSlot&) = delete;
  LoginSlot& operator=(const LoginSlot&) = delete;
  ~LoginSlot() { --m_in_flight; }
  [[nodiscard]] bool held() const { return m_held; }

 private:
  std::atomic<int>& m_in_flight;
  bool m_held;
};

Outcome login(Call& call) {
  auto credentials = read_credentials(call.body.text);
  if (!credentials) return std::unexpected(credentials.error());
  LoginThrottle& throttle = call.context.login_throttle;
  const std::string& address = call.request.remote_addr;
  // Checked before the password, so that refused guesses cost no hashing.
  if (const auto wait = throttle.wait_before(credentials->email, address)) {
    return std::unexpected(
        Failure{.status = 429,
                .detail = "Слишком много неудачных попыток входа. Повторите через " +
                          std::to_string(*wait) + " с",
                .retry_after_seconds = *wait});
  }
  // Held until login returns: through the lookup, the password check and the session write.
  const LoginSlot slot(call.context.logins_in_flight);
  if (!slot.held()) {
    return std::unexpected(
        Failure{.status = 503,
                .detail = "Сервер занят входом других пользователей, повторите через секунду",
                .retry_after_seconds = 1});
  }
  const auto user = find_user(call.db, credentials->email);
  if (!check_password(call.context, user, credentials->password)) {
    // Failures are counted per email and address, successes below per email only.
    throttle.record_failure(credentials->email, address);
    return fail(401, "Неверный логин или пароль");
  }
  throttle.record_success(credentials->email);
  // The client receives the raw token; the table stores only its digest.
  const std::string token = new_session_token();
  return call
      .write([&]() -> Outcome {
        const std::int64_t now = now_epoch_seconds();
        // Expired sessions are purged on each successful sign-in.
        call.db.query("DELETE FROM sessions WHERE expires_at <= ?").bind(now).run();
        // The session lasts session_seconds, 8 × 3600 = 28800 seconds.
        call.db.query("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES (?, ?, ?)")
            .bind(token_digest(token), user->id, now + session_seconds)
            .run();
        return Answer{200, json{{"access_token", token},
                                {"token_type", "bearer"},
                                {"expires_in", session_seconds},
                                {"role", user->role},
                                {"full_name", user->full_name}}};
      })
      .outcome;
}

// Ends the session of the token the request carries; the token is refused from then on.
Outcome logout(Call& call) {
  // The route needs Right::read, so signed_in_user always has a session here.
  return call
      .write([&]() -> Outcome {
        call.db.query("DELETE FROM sessions WHERE token_hash = ?")
            .bind(call.signed_in_user().token_hash)
            .run();
        return Answer{204, json(nullptr)};
      })
      .outcome;
}

Outcome current_user(Call& call) {
  const SessionUser& user = call.signed_in_user();
  return Answer{200, json{{"id", user.id},
                          {"email", user.email},
                          {"full_name", user.full_name},
                          {"role", role_text(user.role)}}};
}

}  // namespace

void add_auth_routes(Router& router) {
  // Open to everyone: no right and no database work.
  router.get("core/health", std::nullopt, [](Call&) -> Outcome {
    return Answer{200, json{{"status", "ok"}}};
  });
  router.post("auth/login", std::nullopt, login);
  router.post("auth/logout", Right::read, logout);
  router.get("auth/user", Right::read, current_user);
}

}  // namespace ordavin::server
