#include "router.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <thread>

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
  std::string request_digest;  // empty for answers remembered before digests were kept
  Answer answer;
};

// What makes two requests under one Idempotency-Key the same request: method, path and body (a JSON
// body as parsed, so that spacing does not matter; a form by its parts, so that the boundary does
// not).
std::string request_digest(const httplib::Request& request, const RequestBody& body) {
  std::string canonical = request.method + ' ' + request.path + '\n';
  if (body.is_form) {
    for (const auto& [name, part] : body.form) {
      for (const std::string& piece : {name, part.filename, part.content}) {
        canonical += std::to_string(piece.size()) + ':' + piece;
      }
    }
  } else {
    const json parsed = json::parse(body.text, nullptr, false);
    canonical += parsed.is_discarded() ? body.text : json_text(parsed);
  }
  return token_digest(canonical);
}

std::optional<Remembered> find_remembered(Connection& db, std::int64_t user_id,
                                          const std::string& key) {
  auto stmt = db.query(
      "SELECT method, path, request_digest, status, body FROM idempotent_answers "
      "WHERE user_id = ? AND idempotency_key = ? AND created_epoch > ?");
  stmt.bind(user_id, key, now_epoch_seconds() - kIdempotencyWindowSeconds);
  if (!stmt.step()) return std::nullopt;
  return Remembered{stmt.text(0), stmt.text(1), stmt.text(2),
                    Answer{static_cast<int>(stmt.integer(3)), RawJson{stmt.text(4)}}};
}

Outcome replay(const Remembered& remembered, const httplib::Request& request,
               const std::string& digest) {
  if (remembered.method != request.method || remembered.path != request.path) {
    return fail_field("Idempotency-Key",
                      "Ключ идемпотентности уже использован для другого запроса");
  }
  if (!remembered.request_digest.empty() && remembered.request_digest != digest) {
    return fail_field("Idempotency-Key",
                      "Ключ идемпотентности уже использован для запроса с другими данными");
  }
  return remembered.answer;
}

void remember(Connection& db, std::int64_t user_id, const std::string& key,
              const std::string& digest, const httplib::Request& request, const Answer& answer) {
  const std::int64_t now = now_epoch_seconds();
  // A key older than the window may be used again: its old answer makes way.
  db.query("DELETE FROM idempotent_answers WHERE created_epoch <= ?")
      .bind(now - kIdempotencyWindowSeconds)
      .run();
  db.query(
        "INSERT INTO idempotent_answers (user_id, idempotency_key, method, path, request_digest, "
        "status, body, created_epoch) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(user_id, key, request.method, request.path, digest, answer.status,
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
  const std::string token_hash = token_digest(trim(std::string_view(header).substr(scheme.size())));
  stmt.bind(token_hash, now_epoch_seconds());
  if (!stmt.step()) {
    return std::unexpected(Failure{401, "Сессия недействительна или истекла, войдите снова"});
  }
  const auto role = role_from_text(stmt.text(3));
  if (!role) return std::unexpected(Failure{403, "Недостаточно прав"});
  return SessionUser{stmt.integer(0), stmt.text(1), stmt.text(2), *role, token_hash};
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

constexpr std::size_t kMaxHeaderCount = 64;
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

// The Content-Length of the request; a value that is not a number counts as too large.
std::optional<std::size_t> declared_length(const httplib::Request& request) {
  if (!request.has_header("Content-Length")) return std::nullopt;
  const std::string text = request.get_header_value("Content-Length");
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::numeric_limits<std::size_t>::max();
  }
  return value;
}

Failure too_large(BodyKind kind) {
  return Failure{413, kind == BodyKind::upload ? "Файл больше 20 МБ" : "Тело запроса больше 64 КБ"};
}

// Reads the body within the route's limit, however it is sent: a declared length above the limit is
// refused before anything is read, a chunked body as soon as it crosses the limit.
std::expected<RequestBody, Failure> read_body(const httplib::Request& request,
                                              const httplib::ContentReader& reader, BodyKind kind) {
  const std::size_t limit = kind == BodyKind::upload ? kMaxUploadBodyBytes : kMaxJsonBodyBytes;
  if (const auto length = declared_length(request); length && *length > limit) {
    return std::unexpected(too_large(kind));
  }
  RequestBody body;
  std::size_t total = 0;
  bool over = false;
  const auto within_limit = [&](std::size_t size) {
    total += size;
    over = total > limit;
    return !over;
  };
  bool complete = false;
  if (request.is_multipart_form_data()) {
    body.is_form = true;
    auto part = body.form.end();
    bool too_many_parts = false;
    complete = reader(
        [&](const httplib::MultipartFormData& header) {
          too_many_parts = body.form.size() >= kMaxFormParts;
          if (too_many_parts) return false;
          part = body.form.emplace(header.name, header);
          return true;
        },
        [&](const char* data, std::size_t size) {
          if (!within_limit(size)) return false;
          part->second.content.append(data, size);
          return true;
        });
    if (too_many_parts) {
      return std::unexpected(Failure{413, "Слишком много полей формы"});
    }
  } else {
    complete = reader([&](const char* data, std::size_t size) {
      if (!within_limit(size)) return false;
      body.text.append(data, size);
      return true;
    });
  }
  if (over) return std::unexpected(too_large(kind));
  if (!complete) return std::unexpected(Failure{400, "Тело запроса прочитано не полностью"});
  return body;
}

// True when the request's Accept-Encoding takes gzip (by name or as "*", without q=0).
bool accepts_gzip(const httplib::Request& request) {
  const std::string header = request.get_header_value("Accept-Encoding");
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find(',', start);
    if (end == std::string::npos) end = header.size();
    const std::string item = trim(std::string_view(header).substr(start, end - start));
    start = end + 1;
    const std::size_t semicolon = item.find(';');
    const std::string coding = trim(std::string_view(item).substr(0, semicolon));
    if (coding != "gzip" && coding != "*") continue;
    if (semicolon == std::string::npos) return true;
    const std::string quality = trim(std::string_view(item).substr(semicolon + 1));
    if (quality.rfind("q=", 0) != 0 || std::strtod(quality.c_str() + 2, nullptr) > 0) return true;
  }
  return false;
}

// Sends a kept rendering without copying it: the response reads from the shared text, which
// stays alive until the response is written even if a write drops it from the cache meanwhile.
void send_shared(const std::shared_ptr<const RenderedJson>& rendered, bool gzip,
                 httplib::Response& response) {
  const std::string& bytes = gzip ? rendered->gzip : rendered->text;
  if (gzip) response.set_header("Content-Encoding", "gzip");
  response.set_header("Vary", "Accept-Encoding");
  response.set_content_provider(
      bytes.size(), "application/json; charset=utf-8",
      [rendered, &bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        return sink.write(bytes.data() + offset, length);
      });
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
      return {replay(*remembered, request, m_request_digest), true};
    }
  }
  Outcome outcome = work();
  if (!outcome) return {std::move(outcome), false};
  if (!m_idempotency_key.empty() && !outcome->file) {
    remember(db, user->id, m_idempotency_key, m_request_digest, request, *outcome);
  }
  tx.commit();
  // After the commit and before the answer: once a write is answered, no list rendered
  // before it is served.
  context.batch_lists.drop_all();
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

std::ptrdiff_t ServerContext::password_check_slots() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<std::ptrdiff_t>(std::clamp(cores / 2, 1u, 4u));
}

void send_outcome(const Outcome& outcome, httplib::Response& response,
                  const httplib::Request* request) {
  if (!outcome) {
    if (outcome.error().retry_after_seconds > 0) {
      response.set_header("Retry-After", std::to_string(outcome.error().retry_after_seconds));
    }
    response.status = outcome.error().status;
    response.set_content(json_text(json{{"detail", outcome.error().detail}}),
                         "application/json; charset=utf-8");
    return;
  }
  response.status = outcome->status;
  if (outcome->status == 204) return;
  if (outcome->shared) {
    send_shared(outcome->shared, request != nullptr && accepts_gzip(*request), response);
    return;
  }
  if (outcome->file) {
    response.set_header("Content-Disposition", content_disposition(outcome->file->file_name));
    response.set_content(outcome->file->bytes, "application/octet-stream");
    return;
  }
  response.set_content(outcome->raw ? *outcome->raw : json_text(outcome->body),
                       "application/json; charset=utf-8");
}

Outcome Router::dispatch(const httplib::Request& request, const RequestBody& body,
                         const std::optional<Right>& right, const Handler& handler) {
  auto db = m_context.pool.lease();
  std::optional<SessionUser> user;
  if (right) {
    auto found = authenticate(*db, request);
    if (!found) return std::unexpected(found.error());
    if (!role_has_right(found->role, *right)) return fail(403, "Недостаточно прав");
    user = std::move(*found);
  }
  std::string key;
  std::string digest;
  if (user && request.method == "POST" && request.has_header("Idempotency-Key")) {
    key = trim(request.get_header_value("Idempotency-Key"));
    if (key.size() > kMaxIdempotencyKeyLength) {
      return fail_field("Idempotency-Key", "Ключ идемпотентности длиннее 255 символов");
    }
    // A replay answers before the handler runs, so that a retried upload is not even stored.
    if (!key.empty()) {
      digest = request_digest(request, body);
      if (auto remembered = find_remembered(*db, user->id, key)) {
        return replay(*remembered, request, digest);
      }
    }
  }
  Call call(request, body, *db, m_context, std::move(user), std::move(key), std::move(digest));
  return handler(call);
}

Outcome Router::guarded(const httplib::Request& request, const std::function<Outcome()>& work) {
  try {
    return work();
  } catch (const DatabaseError& error) {
    std::cerr << "error: " << request.method << ' ' << request.path << ": " << error.what() << '\n';
    if (error.code() == SQLITE_BUSY || error.code() == SQLITE_LOCKED) {
      return fail(503, "Сервер занят, повторите запрос");
    }
  } catch (const std::exception& error) {
    std::cerr << "error: " << request.method << ' ' << request.path << ": " << error.what() << '\n';
  }
  return fail(500, "Внутренняя ошибка сервера");
}

httplib::Server::Handler Router::wrap(std::optional<Right> right, Handler handler) {
  return [this, right, handler = std::move(handler)](const httplib::Request& request,
                                                     httplib::Response& response) {
    static const RequestBody kNoBody;
    send_outcome(guarded(request, [&] { return dispatch(request, kNoBody, right, handler); }),
                 response, &request);
  };
}

httplib::Server::HandlerWithContentReader Router::wrap_with_body(std::optional<Right> right,
                                                                 Handler handler, BodyKind kind) {
  return [this, right, kind, handler = std::move(handler)](const httplib::Request& request,
                                                           httplib::Response& response,
                                                           const httplib::ContentReader& reader) {
    auto body = read_body(request, reader, kind);
    if (!body) {
      send_outcome(std::unexpected(body.error()), response);
      // The rest of the body is still on its way: the connection cannot carry another request.
      response.set_header("Connection", "close");
      return;
    }
    send_outcome(guarded(request, [&] { return dispatch(request, *body, right, handler); }),
                 response);
  };
}

void Router::note_route(const std::string& method, const std::string& pattern) {
  m_routes.push_back(Route{std::regex(pattern), method});
}

std::string Router::allowed_methods(const std::string& path) const {
  std::vector<std::string> methods;
  for (const auto& route : m_routes) {
    if (std::regex_match(path, route.pattern) &&
        std::ranges::find(methods, route.method) == methods.end()) {
      methods.push_back(route.method);
    }
  }
  std::string joined;
  for (const auto& method : methods) joined += (joined.empty() ? "" : ", ") + method;
  return joined;
}

void Router::get(const std::string& pattern, std::optional<Right> right, Handler handler) {
  const std::string full = std::string(kApiPrefix) + pattern;
  note_route("GET", full);
  m_http.Get(full, wrap(right, std::move(handler)));
}
void Router::post(const std::string& pattern, std::optional<Right> right, Handler handler,
                  BodyKind body) {
  const std::string full = std::string(kApiPrefix) + pattern;
  note_route("POST", full);
  m_http.Post(full, wrap_with_body(right, std::move(handler), body));
}
void Router::patch(const std::string& pattern, std::optional<Right> right, Handler handler) {
  const std::string full = std::string(kApiPrefix) + pattern;
  note_route("PATCH", full);
  m_http.Patch(full, wrap_with_body(right, std::move(handler), BodyKind::json));
}

void Router::refuse_the_rest() {
  auto refuse = [this](const httplib::Request& request, httplib::Response& response,
                       const httplib::ContentReader&) {
    refuse_unrouted(*this, request, response);
    response.set_header("Connection", "close");
  };
  m_http.Post(".*", refuse);
  m_http.Put(".*", refuse);
  m_http.Patch(".*", refuse);
  m_http.Delete(".*", refuse);
}

void refuse_unrouted(const Router& router, const httplib::Request& request,
                     httplib::Response& response) {
  const std::string allowed = router.allowed_methods(request.path);
  if (allowed.empty()) {
    send_outcome(fail(404, "Не найдено"), response);
    return;
  }
  send_outcome(fail(405, "Метод " + request.method + " не поддерживается для этого адреса"),
               response);
  response.set_header("Allow", allowed);
}

bool refuse_unexpected_body(const httplib::Request& request, httplib::Response& response) {
  const bool body_method = request.method == "POST" || request.method == "PUT" ||
                           request.method == "PATCH" || request.method == "DELETE";
  const auto length = declared_length(request);
  const bool too_long = length && *length > (body_method ? kMaxUploadBodyBytes : kMaxJsonBodyBytes);
  // The HTTP library reads the body of other methods whole, a chunked one without a bound.
  const bool unbounded = !body_method && request.has_header("Transfer-Encoding");
  if (!too_long && !unbounded) return false;
  send_outcome(fail(413, "Тело запроса слишком большое"), response);
  response.set_header("Connection", "close");
  return true;
}

bool refuse_large_headers(const httplib::Request& request, httplib::Response& response) {
  std::size_t bytes = 0;
  for (const auto& [name, value] : request.headers) bytes += name.size() + value.size() + 4;
  if (request.headers.size() <= kMaxHeaderCount && bytes <= kMaxHeaderBytes) return false;
  send_outcome(fail(431, "Слишком много или слишком большие заголовки запроса"), response);
  response.set_header("Connection", "close");
  return true;
}

}  // namespace ordavin::server
