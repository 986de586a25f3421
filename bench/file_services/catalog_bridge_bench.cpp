// Measures the catalog's hand-off as users run it: the end-to-end program starts, its splash
// screen preloads the catalog through load_fkko_catalog, and the page's catalog model marks in
// the performance timeline when it asked, when the text arrived, when the sorted lists were held,
// when their repeated texts were made one string each and when their search indexes were built.
// In the same page the benchmark then takes the
// baseline: the command's round trip, JSON.parse of its text and a trivial command. The page is
// reloaded for every further run; figures are medians. Also prints the resident memory of the
// program's processes once the catalog is held. Prints figures; asserts nothing. Run under a
// display, for example:
//
//   xvfb-run -a catalog_bridge_bench [runs]
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/support/run_support.hpp"
#include "e2e/support/webdriver_client.hpp"

namespace {

namespace fs = std::filesystem;
using ordavin::e2e::Json;

// Waits for the page's own catalog load to finish (its marks are named in the catalog model)
// and returns how long each step took.
constexpr const char* handoff_script = R"(
  const done = arguments[0];
  const mark = (name) => performance.getEntriesByName('ordavin:catalog-' + name)[0];
  const between = (from, to) => mark(to).startTime - mark(from).startTime;
  const started = performance.now();
  const wait = () => {
    if (mark('searchable')) {
      done({ reply: between('requested', 'received'), lists: between('received', 'held'),
             parse: between('received', 'parsed'), sharing: between('sharing', 'indexing'),
             indexes: between('indexing', 'searchable') });
    } else if (performance.now() - started > 120000) {
      done({ error: 'the catalog was never held' });
    } else {
      setTimeout(wait, 20);
    }
  };
  wait();
)";

// The baseline in the same page: `repeats` calls of the command, each followed by JSON.parse of
// its text and a trivial command.
constexpr const char* baseline_script = R"(
  const [repeats, done] = arguments;
  const bridge = window.webkit.messageHandlers.ordavin;
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  };
  (async () => {
    const load = [], parse = [], echo = [];
    let records = 0, characters = 0;
    for (let i = 0; i < repeats; i++) {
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

double median(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The resident memory in MB of the processes this benchmark started, directly or not, by the
// name the kernel keeps for them (its first 15 characters).
std::map<std::string, double> resident_mb() {
  std::map<int, int> parent;
  std::map<int, std::string> name;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (!std::ranges::all_of(pid, ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    int ppid = 0;
    if (open == std::string::npos || close == std::string::npos ||
        std::sscanf(line.c_str() + close + 2, "%*c %d", &ppid) != 1) {
      continue;
    }
    parent[std::stoi(pid)] = ppid;
    name[std::stoi(pid)] = line.substr(open + 1, close - open - 1);
  }
  std::map<std::string, double> resident;
  const int self = getpid();
  for (const auto& [pid, comm] : name) {
    int ancestor = parent[pid];
    while (ancestor > 1 && ancestor != self) {
      ancestor = parent.contains(ancestor) ? parent[ancestor] : 0;
    }
    if (ancestor != self) continue;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("VmRSS:")) resident[comm] += std::stod(line.substr(6)) / 1024.0;
    }
  }
  return resident;
}

double load_average() {
  std::ifstream file("/proc/loadavg");
  double average = 0;
  file >> average;
  return average;
}

struct Figures {
  std::vector<double> reply, handoff_parse, lists, sharing, indexes, load, parse, echo;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  constexpr int repeats = 3;
  const fs::path root = ordavin::e2e::prepare_run_folder("/tmp/ordavin-bench-XXXXXX");
  unsetenv("ORDAVIN_DEV_ROOT");
  int status = 0;
  {
    const ordavin::e2e::WebDriver driver;
    const ordavin::e2e::Session session(driver, ordavin::e2e::program_path(), {"--automation"});
    (void)session.call("POST", "/timeouts", {{"script", 300000}});
    Figures figures;
    std::map<std::string, double> resident;
    Json last;
    for (int run = 0; run < runs && status == 0; ++run) {
      if (run > 0) (void)session.call("POST", "/refresh", Json::object());
      (void)ordavin::e2e::page_loaded(session);
      const auto handoff = session.execute_async(handoff_script);
      // Measured in the first page, the one the program opened with, before the baseline's
      // own copies of the text.
      if (run == 0) resident = resident_mb();
      const auto baseline = session.execute_async(baseline_script, Json::array({repeats}));
      for (const auto* result : {&handoff, &baseline}) {
        if (!*result || (*result)->contains("error")) {
          fmt::print(stderr, "the benchmark failed: {}\n",
                     *result ? (*result)->dump() : result->error());
          status = 1;
        }
      }
      if (status != 0) break;
      for (auto [result, field, values] : {std::tuple{&*handoff, "reply", &figures.reply},
                                           {&*handoff, "parse", &figures.handoff_parse},
                                           {&*handoff, "lists", &figures.lists},
                                           {&*handoff, "sharing", &figures.sharing},
                                           {&*handoff, "indexes", &figures.indexes},
                                           {&*baseline, "load", &figures.load},
                                           {&*baseline, "parse", &figures.parse},
                                           {&*baseline, "echo", &figures.echo}}) {
        values->push_back((*result)[field].get<double>());
      }
      last = *baseline;
    }
    if (status == 0) {
      const double reply = median(figures.reply);
      const double lists = median(figures.lists);
      const double sharing = median(figures.sharing);
      const double indexes = median(figures.indexes);
      const double parse = median(figures.parse);
      fmt::print(
          "catalog through the bridge: {} records, {} characters; {} page loads, {} calls each "
          "(medians; load average {:.1f})\n",
          last["records"].get<int>(), last["characters"].get<long>(), runs, repeats,
          load_average());
      const double handoff_parse = median(figures.handoff_parse);
      fmt::print(
          "catalog hand-off: text to held lists {:.0f} ms, JSON.parse {:.0f} ms, ratio {:.2f} "
          "(target ≤ 2.0, ≤ 300 ms)\n",
          lists, handoff_parse, lists / handoff_parse);
      fmt::print(
          "  JSON.parse of the text is timed inside the hand-off, at the page's start-up; in the "
          "settled page it takes {:.0f} ms (hand-off / that {:.2f})\n",
          parse, lists / parse);
      fmt::print(
          "  in the next task, repeated texts made one string each {:.0f} ms, then search indexes "
          "{:.0f} ms; text to held lists with both {:.0f} ms, ratio {:.2f}\n",
          sharing, indexes, lists + sharing + indexes, (lists + sharing + indexes) / handoff_parse);
      fmt::print(
          "  the page's call to the text arriving: {:.0f} ms during start-up, {:.0f} ms in the "
          "settled page; call to held lists {:.0f} ms\n",
          reply, median(figures.load), reply + lists);
      fmt::print("  trivial command round trip: {:.2f} ms\n", median(figures.echo));
      fmt::print("resident memory with the catalog held (first page):");
      for (const auto& [comm, mb] : resident) fmt::print(" {} {:.0f} MB;", comm, mb);
      fmt::print("\n");
    }
  }
  fs::remove_all(root);
  return status;
}
