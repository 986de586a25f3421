#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "http_message.hpp"

namespace ordavin::server {

// How long and how slowly a client may take, and how many connections stay open. A client that
// sends nothing, or trickles its request, is cut off so that it holds nothing others need.
struct HttpLimits {
  // Between requests on a kept-alive connection, before the first byte of the next one.
  std::chrono::milliseconds idle_timeout{std::chrono::seconds(60)};
  // The whole request head, from its first byte.
  std::chrono::milliseconds head_timeout{std::chrono::seconds(10)};
  // A body must keep up this average rate once its first seconds have passed.
  std::size_t min_body_bytes_per_second = 4096;
  std::chrono::milliseconds body_grace{std::chrono::seconds(10)};
  // Writing an answer the client does not read.
  std::chrono::milliseconds write_timeout{std::chrono::seconds(30)};
  // Open connections; a new one beyond the cap closes the one idle for longest.
  std::size_t max_connections = 1024;
  // Threads that run the handlers, which block on the database and password checks.
  std::size_t worker_threads = 32;
};

// What the HTTP layer asks of the application for each request.
struct HttpHandlers {
  // Looks at a request's head: an answer refuses it before its body is read; otherwise the
  // largest body the request may carry. Runs on an I/O thread: must not block.
  std::function<std::variant<std::size_t, HttpResponse>(HttpRequest&)> admit;
  // Answers a request with its whole body; runs on a worker thread and may block.
  std::function<HttpResponse(const HttpRequest&, std::string)> handle;
  // The answer when the HTTP layer refuses a request itself: 400 malformed, 413 body past the
  // admitted limit, 431 head past its limit.
  std::function<HttpResponse(int, const HttpRequest&)> refuse;
};

// An HTTP/1.1 server on one listening socket: connections are served asynchronously by a few I/O
// threads, so idle and slow clients cost no thread, and handlers run on a pool of workers.
class HttpServer {
 public:
  HttpServer(HttpHandlers handlers, HttpLimits limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket; port 0 picks a free one. Returns the bound port.
  std::expected<int, std::string> bind(const std::string& host, int port);
  // Serves until stop() is called.
  void run();
  // Stops serving; may be called from any thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace ordavin::server
