/*
 * Test helpers for talking to a server process over loopback. Api opens a fresh httplib client for
 * each call, prefixes /api/v1/, and adds a bearer token and an Idempotency-Key when they are
 * given. raw_exchange and RawConnection use plain sockets, so tests can send bytes httplib would
 * not produce and watch how the connection ends. ServerSuite starts a server over a temporary
 * directory and logs in four fixture roles; it also builds batch bodies with unique codes and
 * reads server replies and logs.
 */
#include "api_client.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace ordavin::server::testing {

namespace {

constexpr const char* api_prefix = "/api/v1/";

// A transport failure returns a default Reply. A body that is not JSON becomes null, while `raw`
// keeps the text for failure messages.
Reply to_reply(const httplib::Result& result) {
  Reply reply;
  if (!result) return reply;
  reply.status = result->status;
  reply.raw = result->body;
  reply.headers = result->headers;
  reply.body = json::parse(result->body, nullptr, false);
  if (reply.body.is_discarded()) reply.body = nullptr;
  return reply;
}

// An empty token or key leaves that header out, so the same helpers send unauthenticated requests.
httplib::Headers headers_for(const std::string& token, const std::string& idempotency_key = "") {
  httplib::Headers headers{{"Accept", "application/json"}};
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  if (!idempotency_key.empty()) headers.emplace("Idempotency-Key", idempotency_key);
  return headers;
}

// Each request gets its own client, with 120-second read and write timeouts.
httplib::Client client(int port) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(120, 0);
  c.set_write_timeout(120, 0);
  return c;
}

}  // namespace

Reply Api::get(const std::string& path, const std::string& token) const {
  auto c = client(m_port);
  return to_reply(c.Get(api_prefix + path, headers_for(token)));
}

Reply Api::post(const std::string& path, const json& body, const std::string& token,
                const std::string& idempotency_key) const {
  auto c = client(m_port);
  return to_reply(c.Post(api_prefix + path, headers_for(token, idempotency_key), body.dump(),
                         "application/json"));
}

Reply Api::patch(const std::string& path, const json& body, const std::string& token) const {
  auto c = client(m_port);
  return to_reply(c.Patch(api_prefix + path, headers_for(token), body.dump(), "application/json"));
}

Reply Api::send_raw(const std::string& method, const std::string& path, const std::string& body,
                    const std::string& content_type, const std::string& token) const {
  auto c = client(m_port);
  if (method == "POST") {
    return to_reply(c.Post(api_prefix + path, headers_for(token), body, content_type));
  }
  if (method == "PATCH") {
    return to_reply(c.Patch(api_prefix + path, headers_for(token), body, content_type));
  }
  // Any method other than POST or PATCH is sent as GET without the body.
  return to_reply(c.Get(api_prefix + path, headers_for(token)));
}

// Sends the Authorization header exactly as given and no Accept header, so malformed schemes can
// be tried.
Reply Api::send_raw_with_authorization(const std::string& path,
                                       const std::string& authorization) const {
  auto c = client(m_port);
  return to_reply(c.Get(api_prefix + path, httplib::Headers{{"Authorization", authorization}}));
}

Reply Api::upload(const std::string& path, const httplib::MultipartFormDataItems& form,
                  const std::string& token, const std::string& idempotency_key) const {
  auto c = client(m_port);
  auto headers = headers_for(token, idempotency_key);
  // Upload requests go without the Accept header.
  headers.erase("Accept");
  return to_reply(c.Post(api_prefix + path, headers, form));
}

// Sends the bytes, then reads until one whole answer has arrived, the server stops sending, or
// `wait_ms` passes with nothing new. Returns whatever was received, or "" when the socket or
// connect fails.
std::string raw_exchange(int port, const std::string& bytes, int wait_ms) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A server that stops reading must not block the test: a send waits at most `wait_ms`.
  const timeval send_wait{.tv_sec = wait_ms / 1000, .tv_usec = (wait_ms % 1000) * 1000L};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_wait, sizeof send_wait);
  std::string answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    // The server may refuse and stop reading before everything is sent; its answer counts.
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    char buffer[4096];
    while (::poll(&ready, 1, wait_ms) > 0) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(n));
      // Reading stops once the head and Content-Length body bytes are in. For example, a head
      // ending at 100 with length 20 needs 124 bytes. With no Content-Length, the length stays 0
      // and reading stops at the end of the head.
      const auto head_end = answer.find("\r\n\r\n");
      if (head_end == std::string::npos) continue;
      std::size_t length = 0;
      if (const auto at = answer.find("Content-Length: ");
          at != std::string::npos && at < head_end) {
        // 16 is the length of "Content-Length: "; the header name is matched case-sensitively, and
        // only inside the head.
        length = std::stoul(answer.substr(at + 16));
      }
      if (answer.size() >= head_end + 4 + length) break;
    }
  }
  ::close(fd);
  return answer;
}

RawConnection::RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

RawConnection::~RawConnection() {
  ::close(m_fd);
}

// NOLINTNEXTLINE(readability-make-member-function-const): sending changes the connection
bool RawConnection::send(const std::string& bytes) {
  return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(bytes.size());
}

// Received bytes accumulate in m_received across calls, so the result is everything read so far,
// not just the new part. On timeout or close it returns what it has.
std::string RawConnection::read_until(const std::string& text, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (m_received.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd ready{.fd = m_fd, .events = POLLIN, .revents = 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    m_received.append(buffer, static_cast<std::size_t>(n));
  }
  return m_received;
}

// True when recv reports end of stream or an error within `wait`; any data read meanwhile is
// discarded. False when the socket stays quiet until the deadline.
bool RawConnection::closed_by_server(std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd ready{.fd = m_fd, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) return false;
    char buffer[4096];
    if (::recv(m_fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

int raw_status(const std::string& answer) {
  // For "HTTP/1.1 404 Not Found", the three characters after the 9-character prefix give 404;
  // anything shorter or with another prefix gives 0.
  if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

// login builds each role's credentials from these two functions.
std::string fixture_email(const std::string& role) {
  return role + "@test.local";
}
std::string fixture_password(const std::string& role) {
  return role + "-test-pass";
}

std::string Api::login(const std::string& role) const {
  const Reply reply = post(
      "auth/login", json{{"email", fixture_email(role)}, {"password", fixture_password(role)}});
  EXPECT_EQ(reply.status, 200) << role << ": " << reply.raw;
  if (reply.status != 200) return {};
  return reply.body.at("access_token").get<std::string>();
}

// Logs in all four roles once, up front. A failed login stores an empty token and records a test
// failure.
ServerSuite::ServerSuite() : api(0), m_dir(std::make_unique<TempDir>()) {
  m_server = std::make_unique<ServerProcess>(m_dir->path() / "data");
  api = Api(m_server->port());
  for (const char* role : {"operator", "chief", "ecologist", "admin"}) {
    tokens[role] = api.login(role);
  }
}

ServerSuite::~ServerSuite() = default;

std::string ServerSuite::log_text() const {
  // The log file sits next to the data directory, at its path with ".log" appended.
  std::ifstream in(data_dir().string() + ".log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Codes run T1, T2 and so on, unique within one suite.
std::string ServerSuite::next_code() {
  return "T" + std::to_string(++m_counter);
}

json batch_body(const std::string& code, double volume_tons) {
  return json{{"code", code},
              {"name", "Лампы ртутные, утратившие потребительские свойства"},
              {"fkko_code", "4 71 101 01 52 1"},
              {"hazard_class", 1},
              {"volume", volume_tons},
              {"volume_unit", "t"},
              {"volume_tons", volume_tons},
              {"storage_deadline_hours", 48}};
}

json ServerSuite::create_batch(double volume_tons, const json& extra) {
  json body = batch_body(next_code(), volume_tons);
  // Fields in `extra` replace same-named fields of the default body.
  body.update(extra);
  const Reply reply = api.post("accounting/batches", body, token("operator"));
  EXPECT_EQ(reply.status, 201) << reply.raw;
  return reply.body;
}

// `index` selects from the list in the order the server returns it.
std::int64_t ServerSuite::organization_id(std::size_t index) {
  const Reply reply = api.get("core/organizations", token("chief"));
  EXPECT_EQ(reply.status, 200) << reply.raw;
  return reply.body.at(index).at("id").get<std::int64_t>();
}

std::string header(const Reply& reply, const std::string& name) {
  const auto found = reply.headers.find(name);
  return found == reply.headers.end() ? std::string() : found->second;
}

// Flattens `detail` like the server's messages. A non-object entry, or an object without msg, is
// added as its JSON text.
std::string detail_text(const json& body) {
  if (!body.is_object() || !body.contains("detail")) return {};
  const json& detail = body["detail"];
  if (detail.is_string()) return detail.get<std::string>();
  std::string joined;
  for (const auto& entry : detail) {
    if (!joined.empty()) joined += "; ";
    joined += entry.is_object() ? entry.value("msg", entry.dump()) : entry.dump();
  }
  return joined;
}

}  // namespace ordavin::server::testing
