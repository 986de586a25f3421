#include "router.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>

#include "clock_text.hpp"
#include "credentials.hpp"

namespace ordavin::server {

namespace {

constexpr std::string_view kApiPrefix = "/api/v1/";
// A remembered answer is replayed for a day.
constexpr std::int64_t kIdempotencyWindowSeconds = 24 * 3600;
constexpr std::size_t kMaxIdempotencyKeyLength = 255;

struct Remembered {
  std::string method;
  std::string path;
  Answer answer;
};

std::optional<Remembered> find_remembered(Connection& db, std::int64_t user_id,
                                          const std::string& key) {
  auto stmt = db.query(
      "SELECT method, path, status, body FROM idempotent_answers "
      "WHERE user_id = ? AND idempotency_key = ? AND created_epoch > ?");
  stmt.bind(user_id, key, now_epoch_seconds() - kIdempotencyWindowSeconds);
  if (!stmt.step()) return std::nullopt;
  return Remembered{stmt.text(0), stmt.text(1),
                    Answer{static_cast<int>(stmt.integer(2)), RawJson{stmt.text(3)}}};
}

Outcome replay(const Remembered& remembered, const httplib::Request& request) {
  if (remembered.method != request.method || remembered.path != request.path) {
    return fail_field("Idempotency-Key",
                      "Ключ идемпотентности уже использован для другого запроса");
  }
  return remembered.answer;
}

void remember(Connection& db, std::int64_t user_id, const std::string& key,
              const httplib::Request& request, const Answer& answer) {
  const std::int64_t now = now_epoch_seconds();
  // A key older than the window may be used again: its old answer makes way.
  db.query("DELETE FROM idempotent_answers WHERE created_epoch <= ?")
      .bind(now - kIdempotencyWindowSeconds)
      .run();
  db.query(
        "INSERT INTO idempotent_answers (user_id, idempotency_key, method, path, status, body, "
        "created_epoch) VALUES (?, ?, ?, ?, ?, ?, ?)")
      .bind(user_id, key, request.method, request.path, answer.status,
            answer.raw ? *answer.raw : json_text(answer.body), now)
      .run();
}

std::expected<SessionUser, Failure> authenticate(Connection& db, const httplib::Request& request) {
  const std::string header = request.get_header_value("Authorization");
  // The scheme name is case-insensitive; the token follows one blank.
  constexpr std::string_view scheme = "bearer ";
  const bool bearer = header.size() > scheme.size() &&
                      std::equal(scheme.begin(), scheme.end(), header.begin(), [](char a, char b) {
                        return a == std::tolower(static_cast<unsigned char>(b));
                      });
  if (!bearer) return std::unexpected(Failure{401, "Требуется вход в систему"});
  auto stmt = db.query(
      "SELECT u.id, u.email, u.full_name, u.role FROM sessions s "
      "JOIN users u ON u.id = s.user_id WHERE s.token_hash = ? AND s.expires_at > ?");
  stmt.bind(token_digest(trim(std::string_view(header).substr(scheme.size()))),
            now_epoch_seconds());
  if (!stmt.step()) {
    return std::unexpected(Failure{401, "Сессия недействительна или истекла, войдите снова"});
  }
  const auto role = role_from_text(stmt.text(3));
  if (!role) return std::unexpected(Failure{403, "Недостаточно прав"});
  return SessionUser{stmt.integer(0), stmt.text(1), stmt.text(2), *role};
}

// Content-Disposition with the original name: an ASCII fallback for old clients and the exact
// UTF-8 name in filename*.
std::string content_disposition(const std::string& file_name) {
  std::string fallback;
  std::string encoded;
  constexpr char hex[] = "0123456789ABCDEF";
  for (const char c : file_name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    fallback += (byte < 0x80 && byte >= 0x20 && c != '"' && c != '\\') ? c : '_';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0x0f];
    }
  }
  return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded;
}

}  // namespace

std::string json_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

Call::Written Call::write(const std::function<Outcome()>& work) {
  Transaction tx(db, Transaction::Mode::write);
  if (!m_idempotency_key.empty()) {
    // Looked up again under the write lock: a concurrent request with the same key may have
    // finished since the pipeline's first look.
    if (auto remembered = find_remembered(db, user->id, m_idempotency_key)) {
      return {replay(*remembered, request), true};
    }
  }
  Outcome outcome = work();
  if (!outcome) return {std::move(outcome), false};
  if (!m_idempotency_key.empty() && !outcome->file) {
    remember(db, user->id, m_idempotency_key, request, *outcome);
  }
  tx.commit();
  return {std::move(outcome), false};
}

Outcome Call::read(const std::function<Outcome()>& work) {
  Transaction tx(db, Transaction::Mode::read);
  Outcome outcome = work();
  tx.commit();
  return outcome;
}

std::optional<std::int64_t> Call::path_id(std::size_t index) const {
  const std::string text = request.matches[static_cast<int>(index)];
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void send_outcome(const Outcome& outcome, httplib::Response& response) {
  if (!outcome) {
    response.status = outcome.error().status;
    response.set_content(json_text(json{{"detail", outcome.error().detail}}),
                         "application/json; charset=utf-8");
    return;
  }
  response.status = outcome->status;
  if (outcome->file) {
    response.set_header("Content-Disposition", content_disposition(outcome->file->file_name));
    response.set_content(outcome->file->bytes, "application/octet-stream");
    return;
  }
  response.set_content(outcome->raw ? *outcome->raw : json_text(outcome->body),
                       "application/json; charset=utf-8");
}

Outcome Router::dispatch(const httplib::Request& request, const std::optional<Right>& right,
                         const Handler& handler) {
  auto db = m_context.pool.lease();
  std::optional<SessionUser> user;
  if (right) {
    auto found = authenticate(*db, request);
    if (!found) return std::unexpected(found.error());
    if (!role_has_right(found->role, *right)) return fail(403, "Недостаточно прав");
    user = std::move(*found);
  }
  std::string key;
  if (user && request.method == "POST" && request.has_header("Idempotency-Key")) {
    key = trim(request.get_header_value("Idempotency-Key"));
    if (key.size() > kMaxIdempotencyKeyLength) {
      return fail_field("Idempotency-Key", "Ключ идемпотентности длиннее 255 символов");
    }
    // A replay answers before the handler runs, so that a retried upload is not even stored.
    if (!key.empty()) {
      if (auto remembered = find_remembered(*db, user->id, key))
        return replay(*remembered, request);
    }
  }
  Call call(request, *db, m_context, std::move(user), std::move(key));
  return handler(call);
}

httplib::Server::Handler Router::wrap(std::optional<Right> right, Handler handler) {
  return [this, right, handler = std::move(handler)](const httplib::Request& request,
                                                     httplib::Response& response) {
    Outcome outcome = fail(500, "Внутренняя ошибка сервера");
    try {
      outcome = dispatch(request, right, handler);
    } catch (const DatabaseError& error) {
      std::cerr << "error: " << request.method << ' ' << request.path << ": " << error.what()
                << '\n';
      if (error.code() == SQLITE_BUSY || error.code() == SQLITE_LOCKED) {
        outcome = fail(503, "Сервер занят, повторите запрос");
      }
    } catch (const std::exception& error) {
      std::cerr << "error: " << request.method << ' ' << request.path << ": " << error.what()
                << '\n';
    }
    send_outcome(outcome, response);
  };
}

void Router::get(const std::string& pattern, std::optional<Right> right, Handler handler) {
  m_http.Get(std::string(kApiPrefix) + pattern, wrap(right, std::move(handler)));
}
void Router::post(const std::string& pattern, std::optional<Right> right, Handler handler) {
  m_http.Post(std::string(kApiPrefix) + pattern, wrap(right, std::move(handler)));
}
void Router::patch(const std::string& pattern, std::optional<Right> right, Handler handler) {
  m_http.Patch(std::string(kApiPrefix) + pattern, wrap(right, std::move(handler)));
}

}  // namespace ordavin::server
