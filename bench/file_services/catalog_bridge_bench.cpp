// Measures load_fkko_catalog through the real bridge: the page of the end-to-end program calls
// the command and receives the catalog text, then parses it as the catalog model does. Prints
// medians; asserts nothing. Run under a display, for example:
//
//   xvfb-run -a catalog_bridge_bench [runs]
#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "e2e/support/run_support.hpp"
#include "e2e/support/webdriver_client.hpp"

namespace {

namespace fs = std::filesystem;
using ordavin::e2e::Json;

// Calls the command `runs` times after one warm-up call; for each call the time until the reply
// arrived and the time JSON.parse took, and for comparison the round trip of a trivial command.
constexpr const char* bench_script = R"(
  const [runs, done] = arguments;
  const bridge = window.webkit.messageHandlers.ordavin;
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  };
  (async () => {
    await bridge.postMessage({ command: 'load_fkko_catalog', args: {} });
    const load = [], parse = [], echo = [];
    let records = 0, characters = 0;
    for (let i = 0; i < runs; i++) {
      let start = performance.now();
      const text = await bridge.postMessage({ command: 'load_fkko_catalog', args: {} });
      load.push(performance.now() - start);
      start = performance.now();
      records = JSON.parse(text).length;
      parse.push(performance.now() - start);
      characters = text.length;
      start = performance.now();
      await bridge.postMessage({ command: 'e2e_echo', args: { text: 'x' } });
      echo.push(performance.now() - start);
    }
    done({ load: median(load), parse: median(parse), echo: median(echo), records, characters });
  })().catch((error) => done({ error: String(error && error.message) }));
)";

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const fs::path root = ordavin::e2e::prepare_run_folder("/tmp/ordavin-bench-XXXXXX");
  unsetenv("ORDAVIN_DEV_ROOT");
  int status = 0;
  {
    const ordavin::e2e::WebDriver driver;
    const ordavin::e2e::Session session(driver, ordavin::e2e::program_path(), {"--automation"});
    (void)ordavin::e2e::page_loaded(session);
    const auto result = session.execute_async(bench_script, Json::array({runs}));
    if (!result || result->contains("error")) {
      fmt::print(stderr, "the benchmark failed: {}\n", result ? result->dump() : result.error());
      status = 1;
    } else {
      const double load = (*result)["load"].get<double>();
      fmt::print("catalog through the bridge: {} records, {} characters, {} runs (medians)\n",
                 (*result)["records"].get<int>(), (*result)["characters"].get<long>(), runs);
      fmt::print("load_fkko_catalog round trip: {:8.2f} ms\n", load);
      fmt::print("JSON.parse of the text:       {:8.2f} ms\n", (*result)["parse"].get<double>());
      fmt::print("trivial command round trip:   {:8.2f} ms   (catalog / trivial {:.0f})\n",
                 (*result)["echo"].get<double>(), load / (*result)["echo"].get<double>());
    }
  }
  fs::remove_all(root);
  return status;
}
