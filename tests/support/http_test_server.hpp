#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ordavin::testing {

// One request as the server received it, byte for byte.
struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the first header of that name (case-insensitive), if present.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

// A complete HTTP/1.1 response with Content-Length and "Connection: close".
std::string http_response(int status, std::string_view reason, std::string_view content_type,
                          std::string_view body);

// A real HTTP server on 127.0.0.1 with a free port, answering each connection on its own
// thread with the raw bytes the responder returns, then closing it. It records every request.
// Listening starts in the constructor; the destructor stops and joins every thread.
class HttpTestServer {
 public:
  using Responder = std::function<std::string(const RecordedRequest&)>;

  explicit HttpTestServer(Responder responder);
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;
  HttpTestServer(HttpTestServer&&) = delete;
  HttpTestServer& operator=(HttpTestServer&&) = delete;
  ~HttpTestServer();

  [[nodiscard]] std::uint16_t port() const { return m_port; }
  // "http://127.0.0.1:{port}"
  [[nodiscard]] std::string origin() const;
  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  // Closes the listening socket and joins every thread; later connections are refused.
  void stop();

 private:
  void accept_loop();
  void serve(int client);

  Responder m_responder;
  int m_listener = -1;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::thread m_acceptor;
  mutable std::mutex m_mutex;
  std::vector<std::thread> m_workers;
  std::vector<RecordedRequest> m_requests;
};

}  // namespace ordavin::testing
