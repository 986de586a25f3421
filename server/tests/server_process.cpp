#include "server_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace ordavin::server::testing {

namespace {

// Starts the binary with stdout and stderr sent to the given files.
pid_t spawn_server(const std::vector<std::string>& args, const std::filesystem::path& out,
                   const std::filesystem::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<std::string> all{ORDAVIN_SERVER_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, ORDAVIN_SERVER_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " ORDAVIN_SERVER_BINARY);
  return pid;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int wait_exit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ordavin-server-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(ORDAVIN_SERVER_FIXTURES) / name;
}

ServerProcess::ServerProcess(const std::filesystem::path& data_dir,
                             std::optional<std::filesystem::path> seed) {
  std::vector<std::string> args{"--listen", "127.0.0.1:0", "--data", data_dir.string()};
  if (seed) {
    args.push_back("--seed");
    args.push_back(seed->string());
  }
  const auto out = data_dir.string() + ".out";
  const auto err = data_dir.string() + ".log";
  m_pid = spawn_server(args, out, err);
  // The server prints its address once it listens; a start takes well under a minute even
  // under the sanitizers, so a missing line after that means the start failed.
  const std::regex listening(R"(Listening on http://127\.0\.0\.1:(\d+)/api/v1)");
  for (int attempt = 0; attempt < 600; ++attempt) {
    std::smatch match;
    const std::string text = read_text(out);
    if (std::regex_search(text, match, listening)) {
      m_port = std::stoi(match[1]);
      return;
    }
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      throw std::runtime_error("the server ended during start: " + read_text(err));
    }
    usleep(100'000);
  }
  kill_hard();
  throw std::runtime_error("the server did not start: " + read_text(err));
}

ServerProcess::~ServerProcess() {
  if (m_pid > 0) stop();
}

void ServerProcess::kill_hard() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  wait_exit(m_pid);
  m_pid = -1;
}

int ServerProcess::stop() {
  if (m_pid <= 0) return -1;
  ::kill(m_pid, SIGTERM);
  const int code = wait_exit(m_pid);
  m_pid = -1;
  return code;
}

ProcessResult run_server_binary(const std::vector<std::string>& args) {
  TempDir dir;
  const auto out = dir.path() / "out";
  const auto err = dir.path() / "err";
  const pid_t pid = spawn_server(args, out, err);
  const int code = wait_exit(pid);
  return {code, read_text(out), read_text(err)};
}

}  // namespace ordavin::server::testing
