// Bridge benchmark: the round trip of a trivial command (p50 and p99 over 1000 sequential
// calls) and of a 10 MB text reply (median of several), measured inside the page, through the
// real program driven by WebKitWebDriver. Run under a display (xvfb-run -a).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "e2e/support/webdriver_client.hpp"
#include "support/percentile.hpp"

namespace {

using ordavin::testing::percentile;

constexpr const char* trivial_calls = R"(
  const [count, done] = arguments;
  const bridge = window.webkit.messageHandlers.ordavin;
  (async () => {
    const times = [];
    for (let i = 0; i < count; i++) {
      const start = performance.now();
      await bridge.postMessage({ command: 'e2e_echo', args: { text: 'ping' } });
      times.push(performance.now() - start);
    }
    done(times);
  })().catch((e) => done(String(e)));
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
    done(times);
  })().catch((e) => done(String(e)));
)";

std::vector<double> run(const ordavin::e2e::Session& session, const char* script,
                        const ordavin::e2e::Json& args) {
  auto answer = session.execute_async(script, args);
  if (!answer || !answer->is_array()) {
    std::fprintf(stderr, "benchmark script failed: %s\n",
                 answer ? answer->dump().c_str() : answer.error().c_str());
    std::exit(1);
  }
  return answer->get<std::vector<double>>();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <host built with ORDAVIN_E2E>\n", argv[0]);
    return 2;
  }
  setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
  const ordavin::e2e::WebDriver driver;
  const ordavin::e2e::Session session(driver, std::filesystem::absolute(argv[1]), {"--automation"});
  (void)session.call("POST", "/timeouts", {{"script", 600000}});

  run(session, trivial_calls, {100});  // warm-up
  const auto trivial = run(session, trivial_calls, {1000});
  double total = 0;
  for (const double time : trivial) total += time;
  // The page's clock is coarse (about 1 ms), so the mean over all calls is printed too.
  std::printf("bridge round trip of a trivial command, 1000 calls\n");
  std::printf("  p50: %7.3f ms\n  p99: %7.3f ms\n  mean: %6.3f ms\n", percentile(trivial, 50),
              percentile(trivial, 99), total / static_cast<double>(trivial.size()));

  constexpr int ten_mb = 10 * 1024 * 1024;
  const auto large = run(session, large_replies, {ten_mb, 5});
  std::printf("bridge round trip of a 10 MB text reply, 5 calls\n");
  std::printf("  median: %7.1f ms\n", percentile(large, 50));
  return 0;
}
