/*
 * Turns HTTP requests into calls of registered route handlers. admit() runs first, on the head
 * alone: it checks header size and declared length, finds the first route whose method and pattern
 * match, stores the route's index and captures in the request, and returns the body limit or a
 * refusal. handle() later reads the body. dispatch() authenticates, checks the route's right and
 * replays remembered idempotent answers before the handler runs, and guarded() turns exceptions
 * into 500 or 503. Call::write and Call::read give handlers transactions, and send_outcome turns
 * the result into the HTTP response.
 */
#include "router.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <thread>

#include "clock_text.hpp"
#include "credentials.hpp"
#include "text/ascii.hpp"

namespace ordavin::server {

namespace {

// Prefixed to every pattern in add(), so routes are registered with paths relative to it.
constexpr std::string_view api_prefix = "/api/v1/";
// A remembered answer is replayed for a day.
constexpr std::int64_t idempotency_window_seconds = std::int64_t{24} * 3600;
constexpr std::size_t max_idempotency_key_length = 255;

// One row of idempotent_answers: the request it answered and the status and JSON text that were
// sent.
struct Remembered {
  std::string method;
  std::string path;
  std::string request_digest;  // empty for answers remembered before digests were kept
  Answer answer;
};

// What makes two requests under one Idempotency-Key the same request: method, path and body (a JSON
// body as parsed, so that spacing does not matter; a form by its parts, so that the boundary does
// not).
std::string request_digest(const HttpRequest& request, const RequestBody& body) {
  // Each form piece is prefixed with its length, so name "ab" with content "c" differs from "a"
  // with "bc". Example: name "f", no filename and content "xy" add "1:f0:2:xy". The multimap
  // yields parts sorted by name, so the order of distinct fields in the body does not change the
  // digest.
  std::string canonical = request.method + ' ' + request.path + '\n';
  if (body.is_form) {
    for (const auto& [name, part] : body.form) {
      for (const std::string& piece : {name, part.filename, part.content}) {
        canonical += std::to_string(piece.size()) + ':' + piece;
      }
    }
  } else {
    // Parsed without exceptions: a body that is not valid JSON, an empty one included, is digested
    // as its raw text.
    const json parsed = json::parse(body.text, nullptr, false);
    canonical += parsed.is_discarded() ? body.text : json_text(parsed);
  }
  return token_digest(canonical);
}

std::optional<Remembered> find_remembered(Connection& db, std::int64_t user_id,
                                          const std::string& key) {
  // Only rows newer than the window match; remember() deletes those at or past it, so both use the
  // same cut-off.
  auto stmt = db.query(
      "SELECT method, path, request_digest, status, body FROM idempotent_answers "
      "WHERE user_id = ? AND idempotency_key = ? AND created_epoch > ?");
  stmt.bind(user_id, key, now_epoch_seconds() - idempotency_window_seconds);
  if (!stmt.step()) return std::nullopt;
  return Remembered{.method = stmt.text(0),
                    .path = stmt.text(1),
                    .request_digest = stmt.text(2),
                    .answer = Answer{static_cast<int>(stmt.integer(3)), RawJson{stmt.text(4)}}};
}

Outcome replay(const Remembered& remembered, const HttpRequest& request,
               const std::string& digest) {
  // A key reused for another method or path is a field error on the header, not a replay.
  if (remembered.method != request.method || remembered.path != request.path) {
    return fail_field("Idempotency-Key",
                      "Ключ идемпотентности уже использован для другого запроса");
  }
  if (!remembered.request_digest.empty() && remembered.request_digest != digest) {
    return fail_field("Idempotency-Key",
                      "Ключ идемпотентности уже использован для запроса с другими данными");
  }
  // The remembered status and JSON text are sent as they were; Call::write never remembers file
  // answers.
  return remembered.answer;
}

void remember(Connection& db, std::int64_t user_id, const std::string& key,
              const std::string& digest, const HttpRequest& request, const Answer& answer) {
  const std::int64_t now = now_epoch_seconds();
  // A key older than the window may be used again: its old answer makes way.
  db.query("DELETE FROM idempotent_answers WHERE created_epoch <= ?")
      .bind(now - idempotency_window_seconds)
      .run();
  // Runs inside the write transaction of Call::write, so the remembered answer commits together
  // with the work it describes.
  db.query(
        "INSERT INTO idempotent_answers (user_id, idempotency_key, method, path, request_digest, "
        "status, body, created_epoch) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(user_id, key, request.method, request.path, digest, answer.status,
            answer.raw ? *answer.raw : json_text(answer.body), now)
      .run();
}

// Looks up the session by a digest of the bearer token and requires it to be unexpired, so the
// token itself is never compared against stored data. A role text that role_from_text does not
// know gives 403 rather than 401.
std::expected<SessionUser, Failure> authenticate(Connection& db, const HttpRequest& request) {
  const std::string header = request.get_header_value("Authorization");
  // The scheme name is case-insensitive; the token follows one blank.
  constexpr std::string_view scheme = "bearer ";
  // The header must be longer than the scheme: "Bearer abc" passes, "Bearer" alone does not.
  const bool bearer = header.size() > scheme.size() &&
                      ascii_iequals(std::string_view(header).substr(0, scheme.size()), scheme);
  if (!bearer) return std::unexpected(Failure{.status = 401, .detail = "Требуется вход в систему"});
  auto stmt = db.query(
      "SELECT u.id, u.email, u.full_name, u.role FROM sessions s "
      "JOIN users u ON u.id = s.user_id WHERE s.token_hash = ? AND s.expires_at > ?");
  // The token is trimmed before it is hashed, so blanks around it do not change the digest.
  const std::string token_hash = token_digest(trim(std::string_view(header).substr(scheme.size())));
  stmt.bind(token_hash, now_epoch_seconds());
  if (!stmt.step()) {
    return std::unexpected(
        Failure{.status = 401, .detail = "Сессия недействительна или истекла, войдите снова"});
  }
  const auto role = role_from_text(stmt.text(3));
  if (!role) return std::unexpected(Failure{.status = 403, .detail = "Недостаточно прав"});
  return SessionUser{.id = stmt.integer(0),
                     .email = stmt.text(1),
                     .full_name = stmt.text(2),
                     .role = *role,
                     .token_hash = token_hash};
}

// Content-Disposition with the original name: an ASCII fallback for old clients and the exact
// UTF-8 name in filename*.
std::string content_disposition(const std::string& file_name) {
  // Example: "q 1.pdf" gives filename="q 1.pdf" and filename*=UTF-8''q%201.pdf. In the fallback,
  // non-ASCII and control bytes and the quote and backslash become '_', so the quoted string
  // cannot be ended early; in filename* every byte outside the unreserved set is percent-encoded,
  // one UTF-8 byte at a time.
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

// The Content-Length of the request; a value that is not a number counts as too large.
std::optional<std::size_t> declared_length(const HttpRequest& request) {
  // Absent gives nothing. Text that does not fully parse, such as "", "12x" or a number beyond
  // size_t, gives the largest size_t, so it exceeds every limit it is compared against.
  if (!request.has_header("Content-Length")) return std::nullopt;
  const std::string text = request.get_header_value("Content-Length");
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::numeric_limits<std::size_t>::max();
  }
  return value;
}

// A JSON body has one fixed limit message; upload and report bodies share the file-size messages.
Failure too_large(BodyKind kind) {
  return kind == BodyKind::json ? Failure{.status = 413, .detail = "Тело запроса больше 64 КБ"}
                                : file_too_large(kind);
}

// Every enumerator returns in the switch; the trailing return covers a BodyKind holding some other
// value.
std::size_t body_limit(BodyKind kind) {
  switch (kind) {
    case BodyKind::json:
      return max_json_body_bytes;
    case BodyKind::upload:
      return max_upload_body_bytes;
    case BodyKind::report:
      return max_report_body_bytes;
  }
  return max_json_body_bytes;
}

// The body as the handlers read it: JSON text, or the parts of a multipart form.
std::expected<RequestBody, Failure> read_body(const HttpRequest& request, std::string text) {
  RequestBody body;
  if (!request.is_multipart_form_data()) {
    body.text = std::move(text);
    return body;
  }
  auto parts = parse_multipart_form(request.get_header_value("Content-Type"), text);
  if (!parts) return std::unexpected(parts.error());
  body.is_form = true;
  body.form = std::move(*parts);
  return body;
}

// Refuses, before its body is read, a request whose declared body is larger than any route takes,
// or a body on a method that has none.
std::optional<Failure> unexpected_body(const HttpRequest& request) {
  // Only these methods may carry a body. Their declared length is held to the largest route limit,
  // the report limit, and any other method to the JSON limit; admit() then applies the matched
  // route's own limit.
  const bool body_method = request.method == "POST" || request.method == "PUT" ||
                           request.method == "PATCH" || request.method == "DELETE";
  const auto length = declared_length(request);
  const bool too_long =
      length && *length > (body_method ? max_report_body_bytes : max_json_body_bytes);
  // Transfer-Encoding on a method without a body is refused, since no length is declared to check.
  const bool unbounded = !body_method && request.has_header("Transfer-Encoding");
  if (!too_long && !unbounded) return std::nullopt;
  return Failure{.status = 413, .detail = "Тело запроса слишком большое"};
}

Failure too_many_headers() {
  return Failure{.status = 431, .detail = "Слишком много или слишком большие заголовки запроса"};
}

std::optional<Failure> large_headers(const HttpRequest& request) {
  std::size_t bytes = 0;
  // The 4 counts ": " and the CRLF of each header line. Example: "Host: a" counts 4 + 1 + 4 = 9
  // bytes.
  for (const auto& [name, value] : request.headers) bytes += name.size() + value.size() + 4;
  if (request.headers.size() <= max_header_count && bytes <= max_header_bytes) return std::nullopt;
  return too_many_headers();
}

// Without a request, a shared rendering is sent uncompressed, since Accept-Encoding cannot be
// read.
HttpResponse answer(const Outcome& outcome, const HttpRequest* request = nullptr) {
  HttpResponse response;
  send_outcome(outcome, response, request);
  return response;
}

// An answer given before the body was read: the rest of the body may still be on its way, so
// the connection cannot carry another request.
HttpResponse refusal(const Failure& failure) {
  HttpResponse response = answer(std::unexpected(failure));
  response.set_header("Connection", "close");
  return response;
}

// True when the request's Accept-Encoding takes gzip (by name or as "*", without q=0).
bool accepts_gzip(const HttpRequest& request) {
  // Items are split on commas and their coding compared exactly. Example: "br, gzip;q=0" gives
  // false, since q=0 is not above zero; "gzip;q=0.5" and "gzip; level=1" give true. An empty or
  // absent header gives false.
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
    if (!quality.starts_with("q=") || std::strtod(quality.c_str() + 2, nullptr) > 0) return true;
  }
  return false;
}

// Sends a kept rendering without copying it: the response holds the shared text, which stays
// alive until the response is written even if a write drops it from the cache meanwhile.
void send_shared(const std::shared_ptr<const RenderedJson>& rendered, bool gzip,
                 HttpResponse& response) {
  if (gzip) response.set_header("Content-Encoding", "gzip");
  response.set_header("Vary", "Accept-Encoding");
  response.set_header("Content-Type", "application/json; charset=utf-8");
  // Any body set earlier is cleared, so only the shared rendering is sent.
  response.body.clear();
  response.shared = rendered;
  response.shared_gzip = gzip;
}

}  // namespace

std::size_t max_file_bytes(BodyKind kind) {
  return kind == BodyKind::report ? max_report_bytes : max_upload_bytes;
}

Failure file_too_large(BodyKind kind) {
  return Failure{.status = 413,
                 .detail = kind == BodyKind::report ? "Файл больше 256 МБ" : "Файл больше 20 МБ"};
}

std::string json_text(const json& value) {
  // Compact output; invalid UTF-8 in strings is replaced rather than thrown as an error.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

const SessionUser& Call::signed_in_user() const {
  // Turned into a 500 answer by the pipeline, like any other exception of a handler.
  if (!user) throw std::logic_error("a route that needs a signed-in user ran without one");
  return *user;
}

// A failed outcome returns before commit(), so neither its changes nor a remembered answer are
// committed here. A replay found under the lock is flagged, so callers can tell it from fresh
// work.
Call::Written Call::write(const std::function<Outcome()>& work) {
  Transaction tx(db, Transaction::Mode::write);
  if (!m_idempotency_key.empty()) {
    // Looked up again under the write lock: a concurrent request with the same key may have
    // finished since the pipeline's first look.
    if (auto remembered = find_remembered(db, signed_in_user().id, m_idempotency_key)) {
      return {.outcome = replay(*remembered, request, m_request_digest), .replayed = true};
    }
  }
  Outcome outcome = work();
  if (!outcome) return {.outcome = std::move(outcome), .replayed = false};
  // remember() keeps only the status and JSON text, so an answer carrying a file is not
  // remembered.
  if (!m_idempotency_key.empty() && !outcome->file) {
    remember(db, signed_in_user().id, m_idempotency_key, m_request_digest, request, *outcome);
  }
  tx.commit();
  // After the commit and before the answer: once a write is answered, no list rendered
  // before it is served.
  context.batch_lists.drop_all();
  return {.outcome = std::move(outcome), .replayed = false};
}

// An exception from work skips commit() and propagates to guarded().
Outcome Call::read(const std::function<Outcome()>& work) {
  Transaction tx(db, Transaction::Mode::read);
  Outcome outcome = work();
  tx.commit();
  return outcome;
}

// Index 0 is the whole match, so capture groups start at 1. Example: pattern "batches/(\d+)" on
// "/api/v1/batches/12" gives path_id(1) = 12. Text that does not fully parse, or overflows int64,
// gives nothing.
std::optional<std::int64_t> Call::path_id(std::size_t index) const {
  if (index >= request.matches.size()) return std::nullopt;
  const std::string& text = request.matches[index];
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::ptrdiff_t ServerContext::password_check_slots() {
  // hardware_concurrency() may report 0, hence the floor of 1. Example: 16 cores give 8, clamped
  // to 4; 1 core gives 0, raised to 1.
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  return static_cast<std::ptrdiff_t>(std::clamp(cores / 2, 1U, 4U));
}

// A failure becomes a JSON object with its detail, plus Retry-After when its seconds are positive.
// A success is sent in this order of preference: no body for 204, a shared rendering, a file as an
// attachment, raw JSON text, then the JSON body.
void send_outcome(const Outcome& outcome, HttpResponse& response, const HttpRequest* request) {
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
  if (const auto& file = outcome->file) {
    response.set_header("Content-Disposition", content_disposition(file->file_name));
    response.set_content(file->bytes, "application/octet-stream");
    return;
  }
  const auto& raw = outcome->raw;
  response.set_content(raw ? *raw : json_text(outcome->body), "application/json; charset=utf-8");
}

Outcome Router::dispatch(const HttpRequest& request, const RequestBody& body, const Route& route) {
  // The leased connection serves authentication, the idempotency lookup and the handler's own
  // queries.
  auto db = m_context.pool.lease();
  std::optional<SessionUser> user;
  // A route with no right runs without a user, and such a route never takes part in idempotency.
  if (route.right) {
    auto found = authenticate(*db, request);
    if (!found) return std::unexpected(found.error());
    if (!role_has_right(found->role, *route.right)) return fail(403, "Недостаточно прав");
    user = std::move(*found);
  }
  std::string key;
  std::string digest;
  if (user && request.method == "POST" && request.has_header("Idempotency-Key")) {
    // A key that is empty after trimming is ignored; one longer than 255 characters is a field
    // error.
    key = trim(request.get_header_value("Idempotency-Key"));
    if (key.size() > max_idempotency_key_length) {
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
  // The key and digest travel in the Call so that write() can look again under the write lock.
  Call call(request, body, *db, m_context, std::move(user), std::move(key), std::move(digest));
  return route.handler(call);
}

// Both branches log the method, path and message. Only SQLite busy or locked errors become 503,
// which asks the client to retry; every other DatabaseError or std::exception becomes 500.
Outcome Router::guarded(const HttpRequest& request, const std::function<Outcome()>& work) {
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

// Runs on an I/O thread before any body byte is read. Header size is checked first, then the
// declared body, then the routes in registration order, where the first match wins.
std::variant<std::size_t, HttpResponse> Router::admit(HttpRequest& request) const {
  if (auto failure = large_headers(request)) return refusal(*failure);
  if (auto failure = unexpected_body(request)) return refusal(*failure);
  // A HEAD is answered as the GET of the same path, without its body.
  const std::string method = request.method == "HEAD" ? "GET" : request.method;
  std::smatch found;
  for (std::size_t index = 0; index < m_routes.size(); ++index) {
    const Route& route = m_routes[index];
    if (route.method != method || !std::regex_match(request.path, found, route.pattern)) continue;
    request.matches.assign(found.begin(), found.end());
    request.route = index;
    // A GET route, and so a HEAD, admits no body.
    if (route.method == "GET") return std::size_t{0};
    const std::size_t limit = body_limit(route.body);
    if (const auto length = declared_length(request); length && *length > limit) {
      return refusal(too_large(route.body));
    }
    return limit;
  }
  // With no matching route, a path that other methods accept gets 405 with an Allow header listing
  // them; any other path gets 404.
  const std::string allowed = allowed_methods(request.path);
  HttpResponse response = allowed.empty()
                              ? refusal(Failure{.status = 404, .detail = "Не найдено"})
                              : refusal(Failure{.status = 405,
                                                .detail = "Метод " + request.method +
                                                          " не поддерживается для этого адреса"});
  if (!allowed.empty()) response.set_header("Allow", allowed);
  return response;
}

// The route index was stored by admit() on this same request.
HttpResponse Router::handle(const HttpRequest& request, std::string text) {
  // admit() matched the route before the body was read; without one there is nothing to run.
  if (!request.route) return refusal(Failure{.status = 500, .detail = "Внутренняя ошибка сервера"});
  const Route& route = m_routes.at(*request.route);
  auto body = read_body(request, std::move(text));
  if (!body) return refusal(body.error());
  return answer(guarded(request, [&] { return dispatch(request, *body, route); }), &request);
}

// A 413 names the matched route's file or JSON limit when a route is known; a 431 gets the header
// message; any other status, such as 400, gets a generic detail. Each answer closes the
// connection.
HttpResponse Router::refuse(int status, const HttpRequest& request) const {
  if (status == 413) {
    const BodyKind kind = request.route ? m_routes.at(*request.route).body : BodyKind::json;
    return refusal(request.route
                       ? too_large(kind)
                       : Failure{.status = 413, .detail = "Тело запроса слишком большое"});
  }
  if (status == 431) return refusal(too_many_headers());
  return refusal(Failure{.status = status, .detail = "Ошибка запроса"});
}

void Router::add(const std::string& method, const std::string& pattern, std::optional<Right> right,
                 Handler handler, BodyKind body) {
  // The regex is built once, here, and regex_match must match the whole path, prefix included.
  m_routes.push_back(Route{.pattern = std::regex(std::string(api_prefix) + pattern),
                           .method = method,
                           .right = right,
                           .handler = std::move(handler),
                           .body = body});
}

// Example: a path matched by one GET and two POST routes gives "GET, POST", in registration order
// without repeats.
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
  // GET routes are admitted with no body, so the kind given here only fills the field.
  add("GET", pattern, right, std::move(handler), BodyKind::json);
}
void Router::post(const std::string& pattern, std::optional<Right> right, Handler handler,
                  BodyKind body) {
  add("POST", pattern, right, std::move(handler), body);
}
void Router::patch(const std::string& pattern, std::optional<Right> right, Handler handler) {
  add("PATCH", pattern, right, std::move(handler), BodyKind::json);
}

}  // namespace ordavin::server
