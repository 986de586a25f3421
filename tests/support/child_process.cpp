/*
 * Starts and manages child processes for tests through posix_spawnp, optionally sending stdout to
 * a truncated file and stderr to an appended one. Once a child is reaped, ChildProcess keeps its
 * exit code in m_status, so wait, poll, stop and kill_hard do not wait on the pid again. The
 * destructor stops a child that is still running with SIGTERM. run_to_end captures both outputs
 * through files in a temporary folder. free_port asks the kernel for an unused loopback port.
 */
#include "support/child_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "support/temp_dir.hpp"

namespace ordavin::testing {

namespace {

// posix_spawn_file_actions_t with its destroy call tied to scope.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&m_actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
  posix_spawn_file_actions_t* get() { return &m_actions; }

 private:
  posix_spawn_file_actions_t m_actions{};
};

// A normal exit gives its own code, and a signal death gives 128 plus the signal number, so
// SIGTERM (15) gives 143. Any other status gives -1.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::optional<OutputFiles>& output) {
  if (argv.empty()) throw std::invalid_argument("no program to start");
  FileActions actions;
  if (output) {
    // stdout starts empty on each run, while stderr is appended to. Both files are created with
    // owner-only permissions (0600).
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, output->out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, output->err.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
  }
  // posix_spawnp needs mutable char* entries ending in nullptr, so argv is copied and the pointers
  // refer into those copies, which live until the call returns.
  std::vector<std::string> copies = argv;
  std::vector<char*> args;
  args.reserve(copies.size() + 1);
  for (auto& arg : copies) args.push_back(arg.data());
  args.push_back(nullptr);
  if (posix_spawnp(&m_pid, args[0], actions.get(), nullptr, args.data(), environ) != 0) {
    m_pid = -1;
    throw std::runtime_error("cannot start " + argv.front());
  }
}

ChildProcess::~ChildProcess() {
  stop();
}

// Blocks until the child ends, retrying waitpid when a signal interrupts it, and stores the code
// for later calls.
int ChildProcess::reap() {
  int status = 0;
  while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_status = exit_code_of(status);
  return *m_status;
}

std::optional<int> ChildProcess::poll() {
  if (m_status) return m_status;
  int status = 0;
  // WNOHANG returns at once, and the code is stored only when waitpid reports this pid as
  // finished.
  if (::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = exit_code_of(status);
  return m_status;
}

int ChildProcess::wait() {
  if (m_status) return *m_status;
  return reap();
}

int ChildProcess::stop() {
  // Returns -1 when there is no child or it has already ended; otherwise it sends SIGTERM and
  // waits for the code.
  if (m_pid <= 0 || poll()) return -1;
  ::kill(m_pid, SIGTERM);
  return reap();
}

void ChildProcess::kill_hard() {
  if (m_pid <= 0 || poll()) return;
  ::kill(m_pid, SIGKILL);
  reap();
}

ProcessResult run_to_end(const std::vector<std::string>& argv) {
  const TempDir dir;
  const OutputFiles files{.out = dir.path() / "out", .err = dir.path() / "err"};
  ChildProcess child(argv, files);
  const int code = child.wait();
  return {.exit_code = code, .out = read_file(files.out), .err = read_file(files.err)};
}

// Binding to port 0 lets the kernel pick a port, which getsockname reads back. The socket is
// closed before returning, so the port is only likely to stay free.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("no socket for a free port");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if (::bind(fd, raw, size) != 0 || ::getsockname(fd, raw, &size) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace ordavin::testing
