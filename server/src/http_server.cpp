#include "http_server.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>
// Boost 1.74's Asio uses std::exchange and counts on <utility> being included before it.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "request_log.hpp"

namespace ordavin::server {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Threads that read and write connections; they never block.
constexpr unsigned io_threads = 2;
// The request line and header fields together; the fields alone are held to max_header_bytes by
// the router, which answers 431.
constexpr std::uint32_t max_head_bytes = 24 * 1024;
// After an answer that closes the connection, the rest of the request is read and dropped for a
// while, so that the client receives the answer rather than a reset.
constexpr auto linger_time = std::chrono::seconds(2);
// What one read takes of a request's first bytes.
constexpr std::size_t first_read_bytes = std::size_t{16} * 1024;

std::int64_t ticks(Clock::time_point at) {
  return at.time_since_epoch().count();
}

// Raises the limit of open files to what the system allows, and keeps the connection cap within
// it with room for the database and stored files.
std::size_t connection_cap(std::size_t wanted) {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return wanted;
  if (files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::getrlimit(RLIMIT_NOFILE, &files);
  }
  constexpr rlim_t reserved_descriptors = 128;
  if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur <= reserved_descriptors) return wanted;
  return std::min<std::size_t>(wanted, files.rlim_cur - reserved_descriptors);
}

class Session;

// Every open connection, to close the idlest when a new one would pass the cap.
class Connections {
 public:
  using Handle = std::list<std::weak_ptr<Session>>::iterator;

  explicit Connections(std::size_t cap) : m_cap(cap) {}
  Handle add(const std::shared_ptr<Session>& session);
  void remove(Handle handle);

 private:
  std::mutex m_mutex;
  std::size_t m_cap;
  std::list<std::weak_ptr<Session>> m_open;
};

struct Shared {
  HttpHandlers handlers;
  HttpLimits limits;
  net::thread_pool& workers;
  Connections& connections;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket&& socket, Shared& shared) : m_stream(std::move(socket)), m_shared(shared) {
    beast::error_code ignored;
    const auto remote = m_stream.socket().remote_endpoint(ignored);
    if (!ignored) m_remote_addr = remote.address().to_string();
    touch();
  }
  ~Session() {
    if (m_registered) m_shared.connections.remove(m_handle);
  }

  void start(Connections::Handle handle) {
    m_handle = handle;
    m_registered = true;
    net::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->read_request(); });
  }

  // Waiting for a request (not being answered) since this time; the idlest waits longest.
  bool waiting() const { return m_waiting.load(); }
  std::int64_t last_activity() const { return m_last_activity.load(); }

  // Closes the connection from any thread.
  void close_from_outside() {
    net::post(m_stream.get_executor(), [self = shared_from_this()] {
      beast::error_code ignored;
      self->m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
      self->m_stream.close();
    });
  }

 private:
  void touch() { m_last_activity = ticks(Clock::now()); }

  // The parser of the request in hand: read_request() makes it before any step reads it.
  http::request_parser<http::string_body>& parser() {
    if (!m_parser) throw std::logic_error("no request is being read");
    return *m_parser;
  }

  void read_request() {
    m_parser.emplace();
    m_parser->header_limit(max_head_bytes);
    // The router sets each route's limit once the head is read; a declared length is checked
    // against it before any body is read. (An empty limit would refuse every declared length in
    // this Beast version, so "no limit" is the largest one.)
    m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    m_request = HttpRequest{};
    m_request.remote_addr = m_remote_addr;
    m_waiting = true;
    if (m_buffer.size() > 0) return read_head();
    // The first byte may be a long time coming on a kept-alive connection; the head's deadline
    // starts with it. (The parser takes nothing before the whole head is in.)
    m_stream.expires_after(m_shared.limits.idle_timeout);
    m_stream.async_read_some(
        m_buffer.prepare(first_read_bytes),
        [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
          if (error) return self->m_stream.close();
          self->m_buffer.commit(bytes);
          self->read_head();
        });
  }

  void read_head() {
    touch();
    m_stream.expires_after(m_shared.limits.head_timeout);
    http::async_read_header(m_stream, m_buffer, parser(),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              self->on_head_read(error);
                            });
  }

  void on_head_read(beast::error_code error) {
    if (error) return refuse_or_close(error);
    touch();
    on_head();
  }

  void on_head() {
    const auto& head = parser().get();
    m_head_done = Clock::now();
    m_request.method = std::string(head.method_string());
    parse_target(std::string_view(head.target().data(), head.target().size()), m_request);
    for (const auto& field : head) {
      m_request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    }
    auto admitted = m_shared.handlers.admit(m_request);
    if (auto* refusal = std::get_if<HttpResponse>(&admitted)) return send(std::move(*refusal));
    parser().body_limit(std::get<std::size_t>(admitted));
    m_waiting = false;
    if (parser().is_done()) return dispatch();
    m_body_started = Clock::now();
    m_body_bytes = 0;
    if (beast::iequals(head[http::field::expect], "100-continue")) {
      m_interim.emplace(http::status::continue_, head.version());
      m_stream.expires_after(m_shared.limits.write_timeout);
      http::async_write(m_stream, *m_interim,
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          if (error) return self->m_stream.close();
                          self->read_body();
                        });
      return;
    }
    read_body();
  }

  void read_body() {
    m_stream.expires_after(m_shared.limits.body_grace);
    http::async_read_some(m_stream, m_buffer, parser(),
                          [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                            self->on_body_read(error, bytes);
                          });
  }

  void on_body_read(beast::error_code error, std::size_t bytes) {
    if (error) return refuse_or_close(error);
    touch();
    if (parser().is_done()) return dispatch();
    m_body_bytes += bytes;
    const auto elapsed = Clock::now() - m_body_started;
    if (elapsed > m_shared.limits.body_grace) {
      const double seconds = std::chrono::duration<double>(elapsed).count();
      if (static_cast<double>(m_body_bytes) <
          seconds * static_cast<double>(m_shared.limits.min_body_bytes_per_second)) {
        m_stream.close();
        return;
      }
    }
    read_body();
  }

  // A request the parser refused gets its answer; a connection that timed out, closed or failed
  // is closed without one.
  void refuse_or_close(beast::error_code error) {
    if (error == http::error::header_limit) return refuse(431);
    if (error == http::error::body_limit) return refuse(413);
    if (error == http::error::bad_content_length) return refuse(413);
    if (error.category() == http::make_error_code(http::error::header_limit).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message) {
      refuse(400);
      return;
    }
    m_stream.close();
  }

  void refuse(int status) {
    m_waiting = false;
    if (m_head_done == Clock::time_point{}) m_head_done = Clock::now();
    send(m_shared.handlers.refuse(status, m_request));
  }

  void dispatch() {
    m_waiting = false;
    m_stream.expires_never();
    std::string body = std::move(parser().get().body());
    net::post(m_shared.workers, [self = shared_from_this(), body = std::move(body)]() mutable {
      HttpResponse response = self->m_shared.handlers.handle(self->m_request, std::move(body));
      net::post(self->m_stream.get_executor(), [self, response = std::move(response)]() mutable {
        self->send(std::move(response));
      });
    });
  }

  void send(HttpResponse response) {
    log_request(m_request, response.status, Clock::now() - m_head_done);
    m_response = std::move(response);
    const auto& head = parser().get();
    const bool body_pending = !parser().is_done();
    m_keep_alive = head.keep_alive() && !body_pending && !m_response.closes_connection();
    m_reply.emplace();
    m_reply->version(head.version() == 10 ? 10 : 11);
    m_reply->result(static_cast<unsigned>(m_response.status));
    for (const auto& [name, value] : m_response.headers) {
      if (!beast::iequals(name, "Connection")) m_reply->insert(name, value);
    }
    const std::string_view payload = m_response.payload();
    if (m_response.status != 204 && m_response.status != 304) {
      m_reply->content_length(payload.size());
    }
    if (m_request.method != "HEAD") m_reply->body() = {payload.data(), payload.size()};
    m_reply->keep_alive(m_keep_alive);
    m_stream.expires_after(m_shared.limits.write_timeout);
    http::async_write(m_stream, *m_reply,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        self->on_written(error);
                      });
  }

  void on_written(beast::error_code error) {
    m_reply.reset();
    m_response = HttpResponse{};
    if (error) return m_stream.close();
    touch();
    if (m_keep_alive) return read_request();
    linger();
  }

  // Half-closes, then reads and drops what the client still sends until it closes or the
  // lingering time is over.
  void linger() {
    beast::error_code ignored;
    m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    m_buffer.clear();
    m_stream.expires_after(linger_time);
    drain();
  }

  void drain() {
    m_stream.async_read_some(net::buffer(m_drain),
                             [self = shared_from_this()](beast::error_code error, std::size_t) {
                               if (error) return self->m_stream.close();
                               self->drain();
                             });
  }

  beast::tcp_stream m_stream;
  Shared& m_shared;
  std::string m_remote_addr;
  beast::flat_buffer m_buffer;
  std::optional<http::request_parser<http::string_body>> m_parser;
  HttpRequest m_request;
  Clock::time_point m_head_done;
  Clock::time_point m_body_started;
  std::size_t m_body_bytes = 0;
  std::optional<http::response<http::empty_body>> m_interim;
  HttpResponse m_response;
  std::optional<http::response<http::span_body<const char>>> m_reply;
  bool m_keep_alive = false;
  std::array<char, std::size_t{16} * 1024> m_drain{};
  std::atomic<bool> m_waiting{true};
  std::atomic<std::int64_t> m_last_activity{0};
  Connections::Handle m_handle;
  bool m_registered = false;
};

Connections::Handle Connections::add(const std::shared_ptr<Session>& session) {
  // Sessions looked at are held until the lock is released: one whose last other owner lets go
  // meanwhile must not end (and remove itself) under the lock.
  std::vector<std::shared_ptr<Session>> looked_at;
  Session* idlest = nullptr;
  Handle handle;
  {
    std::lock_guard lock(m_mutex);
    if (m_open.size() >= m_cap) {
      looked_at.reserve(m_open.size());
      for (const auto& weak : m_open) {
        auto open = weak.lock();
        if (!open || !open->waiting()) continue;
        if (idlest == nullptr || open->last_activity() < idlest->last_activity()) {
          idlest = open.get();
        }
        looked_at.push_back(std::move(open));
      }
    }
    handle = m_open.insert(m_open.end(), session);
  }
  if (idlest != nullptr) idlest->close_from_outside();
  return handle;
}

void Connections::remove(Handle handle) {
  std::lock_guard lock(m_mutex);
  m_open.erase(handle);
}

}  // namespace

struct HttpServer::Impl {
  Impl(HttpHandlers handlers, HttpLimits limits)
      : workers(limits.worker_threads),
        connections(connection_cap(limits.max_connections)),
        shared{.handlers = std::move(handlers),
               .limits = limits,
               .workers = workers,
               .connections = connections} {}

  void accept() {
    acceptor.async_accept(net::make_strand(io),
                          [this](beast::error_code error, tcp::socket socket) {
                            if (!acceptor.is_open()) return;
                            if (error) {
                              // Out of file descriptors or a similar passing trouble: try again
                              // shortly rather than spinning.
                              retry.expires_after(std::chrono::milliseconds(100));
                              retry.async_wait([this](beast::error_code) { accept(); });
                              return;
                            }
                            beast::error_code ignored;
                            socket.set_option(tcp::no_delay(true), ignored);
                            auto session = std::make_shared<Session>(std::move(socket), shared);
                            session->start(connections.add(session));
                            accept();
                          });
  }

  net::thread_pool workers;
  Connections connections;
  Shared shared;
  net::io_context io{static_cast<int>(io_threads)};
  tcp::acceptor acceptor{io};
  net::steady_timer retry{io};
};

HttpServer::HttpServer(HttpHandlers handlers, HttpLimits limits)
    : m_impl(std::make_unique<Impl>(std::move(handlers), limits)) {}

HttpServer::~HttpServer() {
  m_impl->workers.join();
}

std::expected<int, std::string> HttpServer::bind(const std::string& host, int port) {
  const std::string where = host + ":" + std::to_string(port);
  beast::error_code error;
  tcp::resolver resolver(m_impl->io);
  const auto found = resolver.resolve(
      host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, error);
  if (error || found.empty())
    return std::unexpected("cannot listen on " + where + " (unknown host)");
  const tcp::endpoint endpoint = found.begin()->endpoint();
  auto& acceptor = m_impl->acceptor;
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) {
    beast::error_code ignored;
    acceptor.close(ignored);
    return std::unexpected("cannot listen on " + where + " (address in use or not available)");
  }
  return acceptor.local_endpoint().port();
}

void HttpServer::run() {
  m_impl->accept();
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < io_threads; ++i) threads.emplace_back([this] { m_impl->io.run(); });
  m_impl->io.run();
  for (auto& thread : threads) thread.join();
}

void HttpServer::stop() {
  net::post(m_impl->io, [this] {
    beast::error_code ignored;
    m_impl->acceptor.close(ignored);
    m_impl->io.stop();
  });
}

}  // namespace ordavin::server
