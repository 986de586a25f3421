/*
 * Starts the reference server as a child process and waits until it answers its health check.
 * start creates the data folder and launches the binary through /bin/sh so that its output is
 * appended to server.log in that folder. It then polls answers_health until the server answers, or
 * stops the process and throws. stop drops the held process, and running() reports whether one is
 * held, so a stopped server can be started again on the same port and data.
 */
#include "reference_server.hpp"

#include <curl/curl.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

namespace ordavin::e2e {
namespace {

// Returning size * count tells libcurl the whole chunk was taken; returning less would make it
// abort the transfer with a write error.
size_t discard(char* /*data*/, size_t size, size_t count, void* /*out*/) {
  return size * count;
}

}  // namespace

// Each call builds its own easy handle, which the unique_ptr frees on every return path. A refused
// connection or a 5 s timeout gives a non-OK code and false, and so does any status other than
// 200.
bool answers_health(const std::string& base_url) {
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(),
                                                                 &curl_easy_cleanup);
  const std::string url = base_url + "/core/health";
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, 5L);
  // Stops libcurl from using signals for its timeout, which matters when other threads run in the
  // test process.
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  if (curl_easy_perform(easy.get()) != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  return status == 200;
}

ReferenceServer::ReferenceServer(std::filesystem::path binary, std::filesystem::path seed,
                                 std::filesystem::path data, int port)
    : m_binary(std::move(binary)), m_seed(std::move(seed)), m_data(std::move(data)), m_port(port) {}

std::string ReferenceServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(m_port) + "/api/v1";
}

void ReferenceServer::start() {
  // A second start while a process is held returns at once, with no new health check.
  if (m_process) return;
  std::filesystem::create_directories(m_data);
  // The request log goes to a file in the data folder rather than into the test output.
  const std::string log = (m_data / "server.log").string();
  // exec replaces the shell with the server, taking "$0" as the binary and "$@" as its arguments.
  m_process = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/bin/sh", "-c", R"(exec "$0" "$@" >>")" + log + R"(" 2>&1)", m_binary.string(), "--listen",
      "127.0.0.1:" + std::to_string(m_port), "--data", m_data.string(), "--seed", m_seed.string()});
  // The first start seeds the database (password hashing, the catalog's waste types).
  for (int attempt = 0; attempt < 600; ++attempt) {
    if (answers_health(base_url())) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The process is dropped before throwing, so it does not outlive the failed start and a later
  // start can launch it afresh.
  stop();
  throw std::runtime_error("the reference server did not answer; see " + log);
}

void ReferenceServer::stop() {
  m_process.reset();
}

}  // namespace ordavin::e2e
