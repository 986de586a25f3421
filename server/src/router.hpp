#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <regex>
#include <semaphore>
#include <string>
#include <variant>
#include <vector>

#include "access_rights.hpp"
#include "api_answer.hpp"
#include "file_store.hpp"
#include "http_message.hpp"
#include "login_throttle.hpp"
#include "multipart_form.hpp"
#include "rendered_lists.hpp"
#include "sqlite_db.hpp"

namespace ordavin::server {

struct SessionUser {
  std::int64_t id;
  std::string email;
  std::string full_name;
  Role role;
  std::string token_hash;  // the session's key, for signing out
};

// The body of a request, read within the limit of its route: JSON text, or the parts of a multipart
// form.
struct RequestBody {
  std::string text;
  bool is_form = false;
  FormParts form;
};

// How large a body a route accepts.
enum class BodyKind : std::uint8_t {
  json,    // a JSON object of a few fields
  upload,  // a multipart form carrying one file of up to max_upload_bytes
  report,  // a multipart form carrying one report file of up to max_report_bytes
};

// What every handler shares: storage, limits and kept renderings.
struct ServerContext {
  ServerContext(ConnectionPool& pool, FileStore& files) : pool(pool), files(files) {}
  static std::ptrdiff_t password_check_slots();

  ConnectionPool& pool;
  FileStore& files;
  // Argon2id takes 64 MiB and most of a core per check: no more run at once than the machine
  // has cores to spare, so that other calls keep a share of the processor.
  std::counting_semaphore<> password_checks{password_check_slots()};
  // Sign-ins running or waiting for a password check. Beyond the cap a sign-in is answered at
  // once (503 with Retry-After) rather than holding a worker thread that other calls need.
  std::atomic<int> logins_in_flight{0};
  LoginThrottle login_throttle;
  // The batch list per filter; every committed write drops them.
  RenderedLists batch_lists;
};

// One request on its way through the pipeline: the signed-in user, a database connection for
// the whole request, and the Idempotency-Key of a write.
class Call {
 public:
  Call(const HttpRequest& request, const RequestBody& body, Connection& db, ServerContext& context,
       std::optional<SessionUser> user, std::string idempotency_key, std::string request_digest)
      : request(request),
        body(body),
        db(db),
        context(context),
        user(std::move(user)),
        m_idempotency_key(std::move(idempotency_key)),
        m_request_digest(std::move(request_digest)) {}

  const HttpRequest& request;
  const RequestBody& body;
  Connection& db;
  ServerContext& context;
  const std::optional<SessionUser> user;

  // The signed-in user of a route that needs a right; the pipeline lets no one else reach it.
  [[nodiscard]] const SessionUser& signed_in_user() const;

  struct Written {
    Outcome outcome;
    bool replayed;  // the answer is the remembered one of an earlier request with the same key
  };

  // Runs `work` in one write transaction. Under an Idempotency-Key, an answer remembered for
  // the same user and key is returned instead of running `work`, and a new success is
  // remembered in the same transaction as its effect.
  Written write(const std::function<Outcome()>& work);

  // Runs `work` in one read transaction, so that it sees one consistent state.
  Outcome read(const std::function<Outcome()>& work);

  // The numeric id captured by the route pattern at `index`, or nothing when it overflows.
  [[nodiscard]] std::optional<std::int64_t> path_id(std::size_t index) const;

 private:
  std::string m_idempotency_key;
  std::string m_request_digest;
};

using Handler = std::function<Outcome(Call&)>;

// Registers routes under /api/v1 and runs each request through authentication, the role
// check, idempotent replay, the handler and error mapping.
class Router {
 public:
  explicit Router(ServerContext& context) : m_context(context) {}

  // `right` empty: the call is open to everyone.
  void get(const std::string& pattern, std::optional<Right> right, Handler handler);
  void post(const std::string& pattern, std::optional<Right> right, Handler handler,
            BodyKind body = BodyKind::json);
  void patch(const std::string& pattern, std::optional<Right> right, Handler handler);

  // Looks at a request's head before its body is read: finds its route (filling `matches` and
  // `route`) and answers at once a request that is refused (too many or too large header
  // fields, a body larger than the route takes, no route: 405 with `Allow` when the path has
  // routes under other methods, 404 otherwise). Otherwise returns the largest body it takes.
  std::variant<std::size_t, HttpResponse> admit(HttpRequest& request) const;

  // Answers an admitted request with its whole body. Blocks on the database and password
  // checks: runs on a worker thread.
  HttpResponse handle(const HttpRequest& request, std::string text);

  // The answer when the HTTP layer refuses a request itself: 400 for a malformed request, 413
  // for a body past the admitted limit, 431 for a head past its limit.
  [[nodiscard]] HttpResponse refuse(int status, const HttpRequest& request) const;

  // The methods the routes take on `path`, joined with ", "; empty for an unknown path.
  [[nodiscard]] std::string allowed_methods(const std::string& path) const;

 private:
  struct Route {
    std::regex pattern;
    std::string method;
    std::optional<Right> right;
    Handler handler;
    BodyKind body;
  };

  void add(const std::string& method, const std::string& pattern, std::optional<Right> right,
           Handler handler, BodyKind body);
  Outcome dispatch(const HttpRequest& request, const RequestBody& body, const Route& route);
  Outcome guarded(const HttpRequest& request, const std::function<Outcome()>& work);

  ServerContext& m_context;
  std::vector<Route> m_routes;
};

// The largest JSON body a route accepts; every JSON call fits in a few kilobytes.
constexpr std::size_t max_json_body_bytes = std::size_t{64} * 1024;
// The largest file a client may upload, and the largest upload form around it.
constexpr std::size_t max_upload_bytes = std::size_t{20} * 1024 * 1024;
constexpr std::size_t max_upload_body_bytes = max_upload_bytes + (std::size_t{1024} * 1024);
// The largest report file: a report is a whole register, and its PDF form carries a picture of
// every page (a register of 5,000 batches makes about 130 MB), so it has a limit of its own.
constexpr std::size_t max_report_bytes = std::size_t{256} * 1024 * 1024;
constexpr std::size_t max_report_body_bytes = max_report_bytes + (std::size_t{1024} * 1024);

// The largest file a route of this kind takes, and the refusal of a larger one.
std::size_t max_file_bytes(BodyKind kind);
Failure file_too_large(BodyKind kind);
// The largest header section of a request, and the most header fields it may carry.
constexpr std::size_t max_header_bytes = std::size_t{16} * 1024;
constexpr std::size_t max_header_count = 64;

// Writes an outcome as the HTTP response: JSON body, file download or `{"detail": ...}`.
// A shared rendering goes out gzip-compressed when `request` accepts that.
void send_outcome(const Outcome& outcome, HttpResponse& response,
                  const HttpRequest* request = nullptr);

// The JSON text of a value; invalid UTF-8 is replaced rather than failing the answer.
std::string json_text(const json& value);

}  // namespace ordavin::server
