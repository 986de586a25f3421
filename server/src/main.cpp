#include <sys/stat.h>

#include <csignal>
#include <iostream>
#include <thread>

#include "accounting_server.hpp"
#include "command_line.hpp"
#include "credentials.hpp"

namespace {

using ordavin::server::AccountingServer;

int fail_start(const std::string& message) {
  std::cerr << "ordavin-server: " << message << '\n';
  return 1;
}

// SIGINT and SIGTERM are taken by one thread with sigwait, which stops the server cleanly;
// they are blocked everywhere else, so worker threads never see them.
std::jthread stop_on_signal(AccountingServer& server, sigset_t signals) {
  return std::jthread([&server, signals] {
    int received = 0;
    sigwait(&signals, &received);
    std::cerr << "ordavin-server: stopping\n";
    server.stop();
  });
}

}  // namespace

int main(int argc, char** argv) {
  auto options =
      ordavin::server::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::cerr << "ordavin-server: " << options.error() << "\n\n" << ordavin::server::usage_text();
    return 2;
  }
  if (options->help) {
    std::cout << ordavin::server::usage_text();
    return 0;
  }
  if (auto crypto = ordavin::server::init_crypto(); !crypto) return fail_start(crypto.error());

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A client that hangs up mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  // Files the server creates (database, journal, uploads) are its user's alone.
  umask(077);
  auto server = AccountingServer::open(options->data_dir);
  if (!server) return fail_start("data folder " + server.error());
  if (const auto& seed_file = options->seed_file) {
    if (auto seeded = (*server)->seed(*seed_file); !seeded) {
      return fail_start("seed " + seeded.error());
    }
  }
  auto port = (*server)->bind(options->host, options->port);
  if (!port) return fail_start(port.error());
  // Flushed at once: whoever started the server waits for this line.
  std::cout << "Listening on http://" << options->host << ':' << *port << "/api/v1\n" << std::flush;

  auto signal_thread = stop_on_signal(**server, signals);
  (*server)->run();
  // The signal thread is still waiting when the server stopped for another reason: a SIGTERM
  // sent to it ends its sigwait, which takes the signal, so the process goes on to exit cleanly.
  // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread): sigwait takes it, see above
  if (signal_thread.joinable()) pthread_kill(signal_thread.native_handle(), SIGTERM);
  return 0;
}
