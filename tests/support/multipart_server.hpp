#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "text/ascii.hpp"

namespace ordavin::testing {

// One part of a multipart form as the server parsed it.
struct ReceivedPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

// One request as the server received it: method, path, headers, and the form's parts in the
// order they arrived.
struct ReceivedRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> headers;
  std::string content_type;
  std::vector<ReceivedPart> parts;

  [[nodiscard]] std::optional<std::string> header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (ascii_iequals(key, name)) {
        return value;
      }
    }
    return std::nullopt;
  }
};

// What the server answers to every request.
struct CannedReply {
  int status = 200;
  std::string content_type = "application/json";
  std::string body = R"({"id":1})";
};

// A real HTTP server (cpp-httplib) on 127.0.0.1 at a free port, serving the accounting API's
// transfer routes below /api/v1 on its own thread. It records every request and answers with
// the canned reply. The destructor stops and joins it.
class MultipartServer {
 public:
  explicit MultipartServer(CannedReply reply = {}) : m_reply(std::move(reply)) {
    m_server.Post(".*", [this](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& read) {
      ReceivedRequest received = describe(request);
      if (request.is_multipart_form_data()) {
        read(
            [&received](const httplib::MultipartFormData& part) {
              received.parts.push_back({part.name, part.filename, part.content_type, {}});
              return true;
            },
            [&received](const char* data, size_t size) {
              received.parts.back().content.append(data, size);
              return true;
            });
      } else {
        read([](const char*, size_t) { return true; });
      }
      answer(std::move(received), response);
    });
    m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      answer(describe(request), response);
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the test server cannot bind");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    for (int i = 0; i < 500 && !m_server.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  MultipartServer(const MultipartServer&) = delete;
  MultipartServer& operator=(const MultipartServer&) = delete;
  ~MultipartServer() { stop(); }

  // The base address the transfer commands are given, like the built-in API_BASE_URL.
  [[nodiscard]] std::string base_url() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/api/v1";
  }

  [[nodiscard]] std::vector<ReceivedRequest> requests() const {
    const std::scoped_lock lock(m_mutex);
    return m_requests;
  }

  void stop() {
    m_server.stop();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  static ReceivedRequest describe(const httplib::Request& request) {
    ReceivedRequest received;
    received.method = request.method;
    received.path = request.path;
    received.headers.insert(request.headers.begin(), request.headers.end());
    received.content_type = request.get_header_value("Content-Type");
    return received;
  }

  void answer(ReceivedRequest received, httplib::Response& response) {
    {
      const std::scoped_lock lock(m_mutex);
      m_requests.push_back(std::move(received));
    }
    response.status = m_reply.status;
    response.set_content(m_reply.body, m_reply.content_type);
  }

  CannedReply m_reply;
  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::vector<ReceivedRequest> m_requests;
};

}  // namespace ordavin::testing
