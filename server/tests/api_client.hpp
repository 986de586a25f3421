#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server_process.hpp"

namespace ordavin::server::testing {

using nlohmann::json;

struct Reply {
  int status = 0;  // 0 when the request could not be sent
  json body;       // the parsed body, or null when it is not JSON
  std::string raw;
  httplib::Headers headers;
};

// Calls the API under /api/v1 the way the desktop host does: a new connection per request,
// JSON bodies, a bearer token when given.
class Api {
 public:
  explicit Api(int port) : m_port(port) {}
  [[nodiscard]] int port() const { return m_port; }

  [[nodiscard]] Reply get(const std::string& path, const std::string& token = "") const;
  [[nodiscard]] Reply post(const std::string& path, const json& body, const std::string& token = "",
                           const std::string& idempotency_key = "") const;
  [[nodiscard]] Reply patch(const std::string& path, const json& body,
                            const std::string& token = "") const;
  [[nodiscard]] Reply send_raw(const std::string& method, const std::string& path,
                               const std::string& body, const std::string& content_type,
                               const std::string& token) const;
  // GET with the Authorization header exactly as given.
  [[nodiscard]] Reply send_raw_with_authorization(const std::string& path,
                                                  const std::string& authorization) const;
  [[nodiscard]] Reply upload(const std::string& path, const httplib::MultipartFormDataItems& form,
                             const std::string& token,
                             const std::string& idempotency_key = "") const;

  // The token of a fixture user; fails the test when the login is refused.
  [[nodiscard]] std::string login(const std::string& role) const;

 private:
  int m_port;
};

// The fixture seed's login and password of each role.
std::string fixture_email(const std::string& role);
std::string fixture_password(const std::string& role);

// A fresh server (own data folder, fixture seed) shared by the tests of one suite, with a
// token for each role.
class ServerSuite {
 public:
  ServerSuite();
  ~ServerSuite();
  Api api;
  std::map<std::string, std::string> tokens;
  const std::string& token(const std::string& role) { return tokens.at(role); }

  // Registers a batch as the operator and returns it; the code is unique within the run.
  json create_batch(double volume_tons = 1.0, const json& extra = json::object());
  std::string next_code();
  std::int64_t organization_id(std::size_t index = 0);
  [[nodiscard]] std::filesystem::path data_dir() const { return m_dir->path() / "data"; }
  // What the server has written to standard error so far.
  [[nodiscard]] std::string log_text() const;

 private:
  std::unique_ptr<TempDir> m_dir;
  std::unique_ptr<ServerProcess> m_server;
  int m_counter = 0;
};

// The fixture of the suites that talk to a running server. Starting a server is the slow part,
// so each suite starts one before its first test and stops it after its last; the tests keep
// apart through fresh batch codes.
class ServerSuiteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { suite = new ServerSuite(); }
  static void TearDownTestSuite() {
    delete suite;
    suite = nullptr;
  }
  inline static ServerSuite* suite = nullptr;
};

// Sends `bytes` over a new connection to 127.0.0.1 and returns the first answer the server sends
// (status line, headers and a body of its Content-Length), or what came before the server closed
// the connection or `wait_ms` passed without more data. Lets a test send what an HTTP client
// library would not: a body cut short, a false length, a flood of headers.
std::string raw_exchange(int port, const std::string& bytes, int wait_ms = 3000);

// A client connection of 127.0.0.1 that sends what the test tells it, reads what comes back and
// notices when the server closes it.
class RawConnection {
 public:
  explicit RawConnection(int port);
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection();

  [[nodiscard]] bool connected() const { return m_connected; }
  bool send(const std::string& bytes);
  // What the server sends until `text` has arrived (or `wait` passed): everything read so far.
  std::string read_until(const std::string& text, std::chrono::milliseconds wait);
  // True when the server has closed the connection, waiting at most `wait` for it; anything it
  // sent before closing is read and dropped.
  bool closed_by_server(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

 private:
  int m_fd;
  bool m_connected = false;
  std::string m_received;
};

// The status code of an answer from raw_exchange, or 0 when there is none.
int raw_status(const std::string& answer);

// A batch body as the registration screen sends it.
json batch_body(const std::string& code, double volume_tons = 1.0);

// A header of the answer, or an empty text.
std::string header(const Reply& reply, const std::string& name);

// The `msg` texts of a 422 detail list, joined with "; " as the interface shows them.
std::string detail_text(const json& body);

}  // namespace ordavin::server::testing
