// Availability of the accounting server: times a fresh client's GET core/health (a new connection
// per call) first on a quiet server, then while many idle connections and slow senders (request
// heads and bodies trickled a byte at a time) hold on, and prints p50/p99 of both and their ratio,
// then how many slow senders the server has cut off.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, const std::string& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// One GET core/health over a new connection, waiting at most 15 s; the time in milliseconds,
// or a negative number when it failed.
double fresh_health(int port) {
  const auto started = Clock::now();
  const int fd = connect_to(port);
  if (fd < 0) return -1;
  std::string answer;
  bool ok = send_all(fd, "GET /api/v1/core/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  while (ok && answer.find("\r\n\r\n") == std::string::npos) {
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    char buffer[4096];
    ok = ::poll(&ready, 1, 15000) > 0;
    const ssize_t n = ok ? ::recv(fd, buffer, sizeof buffer, 0) : 0;
    ok = n > 0;
    if (ok) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok || !answer.starts_with("HTTP/1.1 200")) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

struct Figures {
  double p50_ms;
  double p99_ms;
  int failures;
};

Figures time_health(int port, int calls) {
  std::vector<double> times;
  int failures = 0;
  for (int i = 0; i < calls; ++i) {
    const double ms = fresh_health(port);
    if (ms < 0) {
      ++failures;
    } else {
      times.push_back(ms);
    }
    std::this_thread::sleep_for(50ms);
  }
  std::ranges::sort(times);
  auto percentile = [&](double p) {
    return times.empty() ? 0.0
                         : times[static_cast<std::size_t>(
                               std::lround(p * static_cast<double>(times.size() - 1)))];
  };
  return {.p50_ms = percentile(0.5), .p99_ms = percentile(0.99), .failures = failures};
}

// True when the server has closed the connection; what it sent is dropped.
bool closed_by_server(int fd) {
  while (true) {
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, 0) <= 0) return false;
    char buffer[4096];
    if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: ordavin-server-availability PORT [IDLE] [SLOW_HEADS] [SLOW_BODIES]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int idle_count = argc > 2 ? std::atoi(argv[2]) : 500;
  const int head_count = argc > 3 ? std::atoi(argv[3]) : 40;
  const int body_count = argc > 4 ? std::atoi(argv[4]) : 40;
  constexpr int health_calls = 20;
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);

  const Figures quiet = time_health(port, health_calls);

  std::vector<int> idle;
  std::vector<int> heads;
  std::vector<int> bodies;
  const auto open = [port](std::vector<int>& group, int count, const std::string& first_bytes) {
    for (int i = 0; i < count; ++i) {
      const int fd = connect_to(port);
      if (fd < 0) continue;
      if (!first_bytes.empty()) send_all(fd, first_bytes);
      group.push_back(fd);
    }
  };
  open(idle, idle_count, "");
  open(heads, head_count, "GET /api/v1/core/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
  open(bodies, body_count,
       "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
       "application/json\r\nContent-Length: 4000\r\n\r\n{");
  // The slow senders add a byte every two seconds, as long as the server lets them.
  std::atomic<bool> done = false;
  const auto load_started = Clock::now();
  std::jthread trickle([&] {
    while (!done) {
      for (const int fd : heads) send_all(fd, "v");
      for (const int fd : bodies) send_all(fd, " ");
      for (int i = 0; i < 20 && !done; ++i) std::this_thread::sleep_for(100ms);
    }
  });
  std::this_thread::sleep_for(1s);
  const Figures loaded = time_health(port, health_calls);
  const auto count_closed = [](const std::vector<int>& fds) {
    return std::count_if(fds.begin(), fds.end(), [](int fd) { return closed_by_server(fd); });
  };
  // The cut-off is counted after the head deadline and the body's grace time have passed.
  std::this_thread::sleep_until(load_started + 15s);
  const auto heads_closed = count_closed(heads);
  const auto bodies_closed = count_closed(bodies);
  const auto idle_closed = count_closed(idle);
  done = true;
  trickle.join();

  std::printf("fresh client, %d calls of GET core/health, one connection each:\n", health_calls);
  std::printf("  quiet server                 p50 %7.2f ms  p99 %7.2f ms  failed %d\n",
              quiet.p50_ms, quiet.p99_ms, quiet.failures);
  std::printf(
      "  %zu idle + %zu slow-head + %zu slow-body connections  p50 %7.2f ms  p99 %7.2f ms  "
      "failed %d\n",
      idle.size(), heads.size(), bodies.size(), loaded.p50_ms, loaded.p99_ms, loaded.failures);
  std::printf("  ratio under load / quiet      p50 %.2f x  p99 %.2f x\n",
              loaded.p50_ms / quiet.p50_ms, loaded.p99_ms / quiet.p99_ms);
  std::printf(
      "after 15 s: slow heads cut off %ld of %zu, slow bodies cut off %ld of %zu, idle closed %ld "
      "of %zu\n",
      static_cast<long>(heads_closed), heads.size(), static_cast<long>(bodies_closed),
      bodies.size(), static_cast<long>(idle_closed), idle.size());
  for (const auto* group : {&idle, &heads, &bodies}) {
    for (const int fd : *group) ::close(fd);
  }
  return 0;
}
