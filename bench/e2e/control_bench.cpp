// Benchmark of the classification log through the real program against the real reference
// server, printing figures only: with 1,000 batches that each carry a decision (seeded through
// the server's interface), the time from opening the log's tab to its table showing every row
// and the requests that reach the server meanwhile; then, within the request cache's lifetime,
// the same for a second opening, until the log has settled.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/batch_seed.hpp"
#include "e2e/support/program_page.hpp"
#include "e2e/support/run_environment.hpp"
#include "e2e/support/run_support.hpp"
#include "support/demo_users.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int batch_count = 1000;
const std::string log_tab = "Журнал классификации";

// Clicks the tab with the given label and ends once the active screen's title reads `title`,
// its table has `rows` rows and no reload is under way, and that has held for 300 ms (a reload
// the opening starts may begin just after the click, or not at all when the cache answers): the
// time in the page from the click to the start of that quiet spell.
constexpr const char* open_and_wait = R"(
  const [label, title, rows, done] = arguments;
  const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === label);
  const shown = () => {
    const panel = document.querySelector('[role=tabpanel][data-active=true]');
    const screen = panel?.querySelector('[data-refreshing]');
    return screen && screen.dataset.refreshing === 'false' &&
      [...panel.querySelectorAll('.control-title')].some((h) => h.textContent === title) &&
      panel.querySelectorAll('tbody tr').length === rows;
  };
  const start = performance.now();
  let quietSince = null;
  const poll = () => {
    const now = performance.now();
    if (!shown()) quietSince = null;
    else if (quietSince === null) quietSince = now;
    else if (now - quietSince >= 300) return done(quietSince - start);
    setTimeout(poll, 10);
  };
  tab.click();
  poll();
)";

// The baseline: every decided batch's history read straight through the bridge, sixteen at a
// time as the log reads them, with no screen in between; the time in the page.
constexpr const char* read_histories = R"(
  const [done] = arguments;
  const api = async (path) => {
    const answer = await window.webkit.messageHandlers.ordavin.postMessage({ command: 'api_request',
      args: { method: 'GET', path, body: null, idempotencyKey: null } });
    if (!answer.ok) throw new Error(`${path}: ${answer.status} ${answer.body}`);
    return JSON.parse(answer.body);
  };
  (async () => {
    const decided = (await api('accounting/batches')).filter((b) => b.status === 'classified');
    const start = performance.now();
    for (let at = 0; at < decided.length; at += 16) {
      await Promise.all(decided.slice(at, at + 16).map(
        (b) => api(`accounting/batches/${b.id}/classification-history`)));
    }
    done({ ms: performance.now() - start, count: decided.length });
  })().catch((error) => done({ error: String(error && error.message) }));
)";

// The server's request log: one line per request, "<method> <path> <status> <time>ms".
struct RequestLog {
  fs::path file;

  [[nodiscard]] std::vector<std::string> lines() const {
    std::vector<std::string> found;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
  }
};

struct Opening {
  double ms = 0;
  std::size_t requests = 0;
  std::size_t history_requests = 0;
  double history_server_ms = 0;
};

// The requests logged after the first `from` lines: all, those for a batch's history, and the
// server's own time for the latter.
Opening requests_since(const RequestLog& log, std::size_t from, double ms) {
  Opening opening{.ms = ms};
  const auto lines = log.lines();
  for (std::size_t at = from; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    ++opening.requests;
    if (line.find("/classification-history ") == std::string::npos) continue;
    ++opening.history_requests;
    if (const auto space = line.rfind(' '); space != std::string::npos && line.ends_with("ms")) {
      opening.history_server_ms += std::stod(line.substr(space + 1));
    }
  }
  return opening;
}

Opening open_tab(const Session& session, const RequestLog& log, const std::string& label,
                 const std::string& title, int rows) {
  const std::size_t before = log.lines().size();
  const auto answer = session.execute_async(open_and_wait, Json::array({label, title, rows}));
  if (!answer) throw std::runtime_error("opening " + label + " failed: " + answer.error());
  // The last answers are logged just after the page has them.
  std::this_thread::sleep_for(200ms);
  return requests_since(log, before, answer->get<double>());
}

void print(const char* what, const Opening& opening) {
  std::printf(
      "  %s: %.0f ms, %zu requests to the server (%zu for histories, %.1f ms of server "
      "time for them)\n",
      what, opening.ms, opening.requests, opening.history_requests, opening.history_server_ms);
}

void classification_log(const WebDriver& driver, const RequestLog& log) {
  const Session session(driver, program_path(), {"--automation"});
  const ProgramPage page(session);
  if (!page.wait_until("document.querySelector('[data-screen=login]')")) {
    throw std::runtime_error("the login screen did not come");
  }
  const testing::DemoUser& ecologist = testing::demo_user("ecologist");
  const auto seeding = std::chrono::steady_clock::now();
  seed_batches(session, testing::demo_user("operator"), "BENCH", batch_count, &ecologist);
  const double seed_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - seeding).count();

  page.sign_in_to_main(ecologist.email, ecologist.password);
  // Let the main screen's first reads settle, as a user arrives at the tab.
  std::this_thread::sleep_for(2s);
  const auto baseline = session.execute_async(read_histories);
  if (!baseline || baseline->contains("error")) {
    throw std::runtime_error("reading the histories failed: " +
                             (baseline ? baseline->dump() : baseline.error()));
  }

  const std::string title = log_tab + " (" + std::to_string(batch_count) + ")";
  const Opening first = open_tab(session, log, log_tab, title, batch_count);
  // Away and back at once, well within the cache's 12 s lifetime of the last reads.
  page.open_tab("Обзор");
  const Opening second = open_tab(session, log, log_tab, title, batch_count);

  std::printf(
      "Classification log with %d batches, each with a decision (seeded through the "
      "server's interface in %.1f s):\n",
      batch_count, seed_s);
  std::printf("  baseline, the %d histories read through the bridge alone: %.0f ms\n",
              baseline->at("count").get<int>(), baseline->at("ms").get<double>());
  print("first opening, tab to table", first);
  std::printf("  first opening / baseline: %.2f\n", first.ms / baseline->at("ms").get<double>());
  print("second opening within the cache's lifetime, tab to table settled", second);
}

}  // namespace
}  // namespace ordavin::e2e

int main() {
  using namespace ordavin::e2e;
  return run_benchmark("control", [](const RunEnvironment& run) {
    classification_log(run.driver(), RequestLog{run.root() / "server.log"});
  });
}
