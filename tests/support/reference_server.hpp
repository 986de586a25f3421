#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/child_process.hpp"

namespace ordavin::testing {

// The project's accounting server binary and its demo seed, as the build found them.
std::filesystem::path reference_server_binary();
std::filesystem::path demo_seed_file();

// The real accounting server of the project on 127.0.0.1 with its own data folder and an
// optional seed. It can be stopped and started again on the same port and data, as a server
// that goes away and comes back. Port 0 takes a free port at the first start and keeps it.
// Its output goes beside the data folder: `<data>.out` (the last run) and `<data>.log`.
class ReferenceServer {
 public:
  explicit ReferenceServer(std::filesystem::path data,
                           std::optional<std::filesystem::path> seed = demo_seed_file(),
                           int port = 0);

  // Starts the server and waits until it listens; throws with its error output when it does not.
  void start();
  // SIGTERM, then the exit status; -1 when it was not running.
  int stop();
  // Ends the process with SIGKILL, as a crash or power cut of the process would.
  void kill_hard();
  [[nodiscard]] bool running() const { return m_process != nullptr; }
  // The port, known from the construction or the first start.
  [[nodiscard]] int port() const { return m_port; }
  // "http://127.0.0.1:{port}/api/v1"
  [[nodiscard]] std::string base_url() const;

 private:
  std::filesystem::path m_data;
  std::optional<std::filesystem::path> m_seed;
  int m_port;
  std::unique_ptr<ChildProcess> m_process;
};

}  // namespace ordavin::testing
