#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ordavin::server::testing {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

std::filesystem::path fixture(const std::string& name);

// The real ordavin-server binary, started on a free port of 127.0.0.1. The destructor stops it
// with SIGTERM and waits for it.
class ServerProcess {
 public:
  ServerProcess(const std::filesystem::path& data_dir,
                std::optional<std::filesystem::path> seed = fixture("seed.json"));
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess();

  int port() const { return m_port; }
  // Ends the process with SIGKILL, as a crash or power cut of the process would.
  void kill_hard();
  // SIGTERM, then the exit status.
  int stop();

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

struct ProcessResult {
  int exit_code;
  std::string out;
  std::string err;
};

// Runs the server binary with the arguments and waits for it to end (for start-up failures).
ProcessResult run_server_binary(const std::vector<std::string>& args);

}  // namespace ordavin::server::testing
