// Bridge benchmark, through the real program driven by WebKitWebDriver (run under a display,
// xvfb-run -a):
// - the round trip of a trivial command over 2000 sequential calls, timed on the host's clock:
//   each call of `e2e_clock` returns the host's monotonic time in microseconds when it arrived,
//   so the difference between two consecutive calls is one whole round trip (the page's own
//   clock is too coarse for it). The baseline is the same loop against a bare web view whose
//   message handler answers at once with its clock: the web view's own floor;
// - the round trip of a 10 MB text reply (median of several, on the page's clock).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/program_page.hpp"
#include "e2e/support/run_support.hpp"
#include "e2e/support/webdriver_client.hpp"
#include "support/guarded_main.hpp"
#include "support/percentile.hpp"

namespace {

namespace fs = std::filesystem;
using ordavin::e2e::Json;
using ordavin::testing::percentile;

constexpr int trivial_count = 2000;

// Calls `handler` with `message` count + 1 times in sequence and returns the replies (the
// clocks) with the page's own measure of the whole loop and the step of its clock.
constexpr const char* clocked_calls = R"(
  const [handler, message, count, done] = arguments;
  const bridge = window.webkit.messageHandlers[handler];
  (async () => {
    let step = Infinity;
    for (let i = 0, last = performance.now(); i < 100000 && step === Infinity; i++) {
      const now = performance.now();
      if (now > last) step = now - last;
    }
    const stamps = [];
    const began = performance.now();
    for (let i = 0; i <= count; i++) stamps.push(await bridge.postMessage(message));
    done({ stamps, elapsed: performance.now() - began, step });
  })().catch((e) => done({ error: String(e) }));
)";

constexpr const char* large_replies = R"(
  const [length, count, done] = arguments;
  const bridge = window.webkit.messageHandlers.ordavin;
  (async () => {
    const times = [];
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      const text = await bridge.postMessage({ command: 'e2e_text', args: { length } });
      if (text.length !== length) throw new Error('short reply ' + text.length);
      times.push(performance.now() - start);
    }
    done({ times });
  })().catch((e) => done({ error: String(e) }));
)";

Json run(const ordavin::e2e::Session& session, const char* script, const Json& args) {
  auto answer = session.execute_async(script, args);
  if (!answer || !answer->is_object() || answer->contains("error")) {
    std::fprintf(stderr, "benchmark script failed: %s\n",
                 answer ? answer->dump().c_str() : answer.error().c_str());
    std::exit(1);
  }
  return *answer;
}

// Waits until the page has left its splash screen (the bare web view's page never reaches the
// login screen: it has no host to check) and its start-up work is over.
void settle(const ordavin::e2e::Session& session) {
  (void)ordavin::e2e::page_loaded(session);
  const ordavin::e2e::ProgramPage page(session);
  (void)page.wait_until("document.querySelector('[data-screen=login]')", std::chrono::seconds(10));
  std::this_thread::sleep_for(std::chrono::seconds(3));
}

struct RoundTrips {
  double p50 = 0;
  double p99 = 0;
  double mean = 0;
  double page_mean = 0;  // the loop's length on the page's clock, per call
  double page_step = 0;  // the smallest step of the page's clock
};

// One warm-up loop, then the measured one; times in ms.
RoundTrips clocked_round_trips(const fs::path& binary, const std::string& handler,
                               const Json& message) {
  const ordavin::e2e::WebDriver driver;
  const ordavin::e2e::Session session(driver, binary, {"--automation"});
  (void)session.call("POST", "/timeouts", {{"script", 600000}});
  settle(session);
  (void)run(session, clocked_calls, {handler, message, 200});
  const Json answer = run(session, clocked_calls, {handler, message, trivial_count});
  const auto stamps = answer["stamps"].get<std::vector<double>>();
  std::vector<double> trips;
  for (std::size_t i = 1; i < stamps.size(); ++i)
    trips.push_back((stamps[i] - stamps[i - 1]) / 1000);
  double total = 0;
  for (const double trip : trips) total += trip;
  return {.p50 = percentile(trips, 50),
          .p99 = percentile(trips, 99),
          .mean = total / static_cast<double>(trips.size()),
          .page_mean = answer["elapsed"].get<double>() / static_cast<double>(stamps.size()),
          .page_step = answer["step"].get<double>()};
}

void print_trips(const char* who, const RoundTrips& trips) {
  std::printf("  %-14s p50 %6.3f ms, p99 %6.3f ms, mean %6.3f ms (page clock: mean %6.3f ms)\n",
              who, trips.p50, trips.p99, trips.mean, trips.page_mean);
}

// The benchmark itself, run by guarded_main.
int bench_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <host built with ORDAVIN_E2E> <bare web view>\n", argv[0]);
    return 2;
  }
  const fs::path root = ordavin::e2e::prepare_run_folder("/tmp/ordavin-bridge-bench-XXXXXX");
  const Json command = {{"command", "e2e_clock"}, {"args", Json::object()}};
  const RoundTrips host = clocked_round_trips(fs::absolute(argv[1]), "ordavin", command);
  const RoundTrips bare = clocked_round_trips(fs::absolute(argv[2]), "bare_clock", 0);
  std::printf("bridge round trip of a trivial command, %d sequential calls, host clock\n",
              trivial_count);
  print_trips("host:", host);
  print_trips("bare web view:", bare);
  std::printf("  the page's clock steps by %.3f ms\n", host.page_step);
  std::printf("bridge: trivial round trip p50 %.3f ms, p99 %.3f ms; host/bare p50 %.2f, p99 %.2f\n",
              host.p50, host.p99, host.p50 / bare.p50, host.p99 / bare.p99);

  {
    const ordavin::e2e::WebDriver driver;
    const ordavin::e2e::Session session(driver, fs::absolute(argv[1]), {"--automation"});
    (void)session.call("POST", "/timeouts", {{"script", 600000}});
    constexpr int ten_mb = 10 * 1024 * 1024;
    const auto large = run(session, large_replies, {ten_mb, 5})["times"].get<std::vector<double>>();
    std::printf("bridge round trip of a 10 MB text reply, 5 calls\n");
    std::printf("  median: %7.1f ms\n", percentile(large, 50));
  }
  fs::remove_all(root);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return ordavin::bench::guarded_main(argc, argv, bench_main);
}
