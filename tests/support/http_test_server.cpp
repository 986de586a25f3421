/*
 * Runs a small threaded HTTP/1.1 server on loopback for tests. The constructor binds a
 * kernel-chosen port and starts an acceptor thread, which polls the listener and hands each
 * connection to a new worker thread. A worker parses one request, records it under the mutex,
 * writes the responder's bytes and closes the connection. stop sets the flag, joins the acceptor,
 * closes the listener and then joins the workers; requests copies the record under the same mutex.
 */
#include "support/http_test_server.hpp"

#include <arpa/inet.h>
#include <fmt/core.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "text/ascii.hpp"

namespace ordavin::testing {
namespace {

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the test process.
    const auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<RecordedRequest> read_request(int fd) {
  std::string data;
  std::array<char, 8192> chunk{};
  std::size_t head_end = std::string::npos;
  // Reads until the blank line that ends the head; bytes already received past it are the start of
  // the body.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const auto got = ::recv(fd, chunk.data(), chunk.size(), 0);
    if (got <= 0) return std::nullopt;
    data.append(chunk.data(), static_cast<std::size_t>(got));
  }
  RecordedRequest request;
  const std::string head = data.substr(0, head_end);
  std::size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  const auto first_space = request_line.find(' ');
  const auto second_space = request_line.find(' ', first_space + 1);
  // For "GET /x HTTP/1.1" the method is "GET" and the target "/x".
  request.method = request_line.substr(0, first_space);
  request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
  // Each pass starts just past the previous CRLF; head excludes the final CRLF, so the last header
  // line has none and find returns npos, ending the loop after it.
  while (line_end != std::string::npos && line_end < head.size()) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line =
        head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const auto colon = line.find(':');
    // Lines without a colon are skipped rather than recorded.
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    // Only leading spaces are trimmed from the value.
    value.erase(0, value.find_first_not_of(' '));
    request.headers.emplace_back(line.substr(0, colon), value);
  }
  std::size_t length = 0;
  // Without Content-Length the body is only what arrived together with the head.
  if (auto declared = request.header("Content-Length")) length = std::stoul(*declared);
  request.body = data.substr(head_end + 4);
  while (request.body.size() < length) {
    const auto got = ::recv(fd, chunk.data(), chunk.size(), 0);
    if (got <= 0) return std::nullopt;
    request.body.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return request;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  const auto it =
      std::ranges::find_if(headers, [name](const auto& h) { return ascii_iequals(h.first, name); });
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

std::string http_response(int status, std::string_view reason, std::string_view content_type,
                          std::string_view body) {
  std::string out = fmt::format("HTTP/1.1 {} {}\r\n", status, reason);
  if (!content_type.empty()) out += fmt::format("Content-Type: {}\r\n", content_type);
  // "Connection: close" matches serve, which closes each connection after one response.
  out += fmt::format("Content-Length: {}\r\nConnection: close\r\n\r\n", body.size());
  out += body;
  return out;
}

HttpTestServer::HttpTestServer(Responder responder) : m_responder(std::move(responder)) {
  m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listener < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;  // any free port
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof(address);
  // getsockname writes the port the kernel chose back into address.
  if (::bind(m_listener, raw, size) != 0 || ::listen(m_listener, 16) != 0 ||
      ::getsockname(m_listener, raw, &size) != 0) {
    ::close(m_listener);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  m_port = ntohs(address.sin_port);
  // The acceptor starts last, once m_port is set and the listener is ready.
  m_acceptor = std::thread([this] { accept_loop(); });
}

HttpTestServer::~HttpTestServer() {
  stop();
}

std::string HttpTestServer::origin() const {
  return fmt::format("http://127.0.0.1:{}", m_port);
}

std::vector<RecordedRequest> HttpTestServer::requests() const {
  const std::scoped_lock lock(m_mutex);
  return m_requests;
}

void HttpTestServer::stop() {
  // exchange lets the body run once, whether stop is called directly or by the destructor.
  if (m_stopping.exchange(true)) return;
  // The acceptor is joined before the listener closes, so it never polls a closed descriptor, and
  // once it has ended no worker can be added.
  if (m_acceptor.joinable()) m_acceptor.join();
  ::close(m_listener);
  std::vector<std::thread> workers;
  {
    const std::scoped_lock lock(m_mutex);
    workers.swap(m_workers);
  }
  // Workers are joined outside the lock because serve takes the same mutex to record its request.
  for (auto& worker : workers) worker.join();
}

void HttpTestServer::accept_loop() {
  while (!m_stopping) {
    pollfd waiting{.fd = m_listener, .events = POLLIN, .revents = 0};
    // The 50 ms timeout lets the loop notice m_stopping soon after stop sets it.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const std::scoped_lock lock(m_mutex);
    m_workers.emplace_back([this, client] { serve(client); });
  }
}

void HttpTestServer::serve(int client) {
  // A connection that closes before a full request arrives is closed without being recorded or
  // answered.
  if (auto request = read_request(client)) {
    {
      const std::scoped_lock lock(m_mutex);
      m_requests.push_back(*request);
    }
    send_all(client, m_responder(*request));
  }
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
}

}  // namespace ordavin::testing
