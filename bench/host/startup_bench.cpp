// Start-up benchmark: the time from process start to the page's first script, for the host and
// for a bare WebKitGTK window serving the same page from memory, several alternating runs each;
// prints the medians and their ratio. Run under a display (xvfb-run -a).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long now_us() {
  // The steady clock is CLOCK_MONOTONIC, the clock g_get_monotonic_time reads in the child.
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Starts `program`, reads its "first-script {µs}" line and returns the microseconds since spawn.
long long time_to_first_script(const std::string& program) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};  // NOLINT: posix_spawn's signature
  const long long start = now_us();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  long long mark = 0;
  if (std::sscanf(text.c_str(), "first-script %lld", &mark) != 1) {
    throw std::runtime_error(program + " printed no first-script mark: " + text);
  }
  return mark - start;
}

double median_ms(std::vector<long long> values) {
  std::ranges::sort(values);
  return static_cast<double>(values[values.size() / 2]) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <host> <bare web view> [runs]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
  setenv("ORDAVIN_E2E_EXIT_ON_FIRST_SCRIPT", "1", 1);
  // One unmeasured run each warms the disk cache and WebKit's own caches.
  time_to_first_script(argv[1]);
  time_to_first_script(argv[2]);
  std::vector<long long> host;
  std::vector<long long> bare;
  for (int i = 0; i < runs; ++i) {
    host.push_back(time_to_first_script(argv[1]));
    bare.push_back(time_to_first_script(argv[2]));
  }
  const double host_ms = median_ms(host);
  const double bare_ms = median_ms(bare);
  std::printf("start-up to first script, median of %d runs\n", runs);
  std::printf("  host:           %8.1f ms\n", host_ms);
  std::printf("  bare web view:  %8.1f ms\n", bare_ms);
  std::printf("  ratio host/bare: %7.2f\n", host_ms / bare_ms);
  return 0;
}
