#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "webdriver_client.hpp"

namespace ordavin::e2e {

// The real accounting server of the project on a given port of 127.0.0.1, with its own data
// folder and the demo seed. It can be stopped and started again on the same port and data, as
// a server that goes away and comes back.
class ReferenceServer {
 public:
  ReferenceServer(std::filesystem::path binary, std::filesystem::path seed,
                  std::filesystem::path data, int port);

  // Starts the server and waits until it answers GET core/health; throws when it does not.
  void start();
  // Ends the server (SIGTERM, then waits for it).
  void stop();
  [[nodiscard]] bool running() const { return m_process != nullptr; }
  // "http://127.0.0.1:{port}/api/v1"
  [[nodiscard]] std::string base_url() const;

 private:
  std::filesystem::path m_binary;
  std::filesystem::path m_seed;
  std::filesystem::path m_data;
  int m_port;
  std::unique_ptr<ChildProcess> m_process;
};

// True when GET {base_url}/core/health answers 200.
bool answers_health(const std::string& base_url);

}  // namespace ordavin::e2e
