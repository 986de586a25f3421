#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ordavin::testing {

// Where a child's standard output and error go: `out` is truncated at the start, `err` is
// appended to, so one log can collect the error output of several runs.
struct OutputFiles {
  std::filesystem::path out;
  std::filesystem::path err;
};

// A child process started with its own argument list (the program is looked up in PATH when the
// first argument has no slash) and the test's environment. The destructor stops it (SIGTERM,
// then waits), so a failing test never leaves a process behind.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv,
                        const std::optional<OutputFiles>& output = std::nullopt);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&&) = delete;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  [[nodiscard]] pid_t pid() const { return m_pid; }
  // The exit status once the process has ended (128 + signal for a signal), without waiting.
  [[nodiscard]] std::optional<int> poll();
  // Waits for the process to end on its own and returns its exit status.
  int wait();
  // SIGTERM, then the exit status; -1 when the process had already been reaped.
  int stop();
  // SIGKILL, as a crash or a power cut would end the process.
  void kill_hard();

 private:
  int reap();

  pid_t m_pid = -1;
  std::optional<int> m_status;
};

struct ProcessResult {
  int exit_code;
  std::string out;
  std::string err;
};

// Runs a program to its end and returns its exit status and output.
ProcessResult run_to_end(const std::vector<std::string>& argv);

// A TCP port of 127.0.0.1 that was free a moment ago, found by binding port 0.
int free_port();

}  // namespace ordavin::testing
