// Start-up benchmark: the time from process start to the page's first script, for the host and
// for a bare WebKitGTK window serving the same page from memory, several alternating runs each;
// prints the medians and their ratio. Run under a display (xvfb-run -a).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/guarded_main.hpp"
#include "support/temp_dir.hpp"

namespace {

long long now_us() {
  // The steady clock is CLOCK_MONOTONIC, the clock g_get_monotonic_time reads in the child.
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Starts `program`, reads its "first-script {µs}" line and returns the microseconds since spawn.
long long time_to_first_script(const std::string& program) {
  const ordavin::testing::TempDir dir;
  const ordavin::testing::OutputFiles output{.out = dir.path() / "out", .err = dir.path() / "err"};
  const long long start = now_us();
  ordavin::testing::ChildProcess child({program}, output);
  child.wait();
  const std::string text = ordavin::testing::read_file(output.out);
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

// The benchmark itself, run by guarded_main.
int bench_main(int argc, char** argv) {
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
  std::printf(
      "start-up: to first script, host %.1f ms, bare web view %.1f ms (medians of %d "
      "alternating runs); host/bare %.2f\n",
      host_ms, bare_ms, runs, host_ms / bare_ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return ordavin::bench::guarded_main(argc, argv, bench_main);
}
