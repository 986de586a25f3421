// Benchmark of the batch register through the real program against the real reference server,
// printing figures only: with 50 and then 5,000 batches on the server, the time from opening the
// "Партии" tab to its list shown, and from a keystroke in the header's batch search to the list
// filtered by it, both measured in the page.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/keystroke_timing.hpp"
#include "e2e/support/program_page.hpp"
#include "e2e/support/run_environment.hpp"
#include "e2e/support/run_support.hpp"
#include "support/demo_users.hpp"
#include "support/percentile.hpp"
#include "text/utf8.hpp"

namespace ordavin::e2e {
namespace {

using namespace std::chrono_literals;
using testing::percentile;

constexpr int small_register = 50;
constexpr int large_register = 5000;
constexpr int open_runs = 7;
// Queries typed one key at a time into the header's search; the clearing between them is not
// measured.
const std::vector<std::string> queries = {"p12", "шлам", "принят", "механ", "p4", "котельная"};
const std::string header_field = "input[aria-label=\"Поиск по партиям\"]";
const std::string register_list = "[data-active=true] [data-search]";

// Creates batches P{from}..P{to} on the server through the program's bridge, signed in as the
// operator for the while, eight requests at a time.
constexpr const char* create_batches = R"(
  const [from, to, login, password, done] = arguments;
  const names = ['Шлам гальванический', 'Масла моторные отработанные', 'Лампы ртутные',
                 'Лом чёрных металлов', 'Песок загрязнённый нефтью', 'Обтирочный материал'];
  const departments = ['Механический цех', 'Гальванический участок', 'Котельная',
                       'Транспортный участок', 'Склад ГСМ'];
  const call = (method, path, body) => window.webkit.messageHandlers.ordavin.postMessage(
    { command: 'api_request',
      args: { method, path, body: body ? JSON.stringify(body) : null, idempotencyKey: null } });
  const host = (command, args) =>
    window.webkit.messageHandlers.ordavin.postMessage({ command, args });
  (async () => {
    const signedIn = await call('POST', 'auth/login', { email: login, password });
    await host('set_api_token', { token: JSON.parse(signedIn.body).access_token });
    let next = from;
    const worker = async () => {
      while (next <= to) {
        const i = next++;
        const answer = await call('POST', 'accounting/batches', {
          code: 'P' + i, name: names[i % names.length], fkko_code: '3 63 110 01 39 4',
          hazard_class: 1 + (i % 5), volume: 1 + (i % 7), volume_unit: 't',
          volume_tons: 1 + (i % 7), storage_deadline_hours: 48,
          source_department: departments[i % departments.length] });
        if (!answer.ok) throw new Error(answer.body);
      }
    };
    await Promise.all(Array.from({ length: 8 }, worker));
    await host('set_api_token', { token: null });
  })().then(() => done('ok'), (failure) => done(String(failure)));
)";

// Clicks the "Партии" tab and records, once the register's title shows `count` batches and its
// first rows are built, the time since the click; a task queued then runs after that commit.
constexpr const char* open_register = R"(
  const [count, done] = arguments;
  const tab = [...document.querySelectorAll('[role=tab]')].find((t) => t.textContent === 'Партии');
  const shown = () => {
    const title = document.querySelector('#tab-panel-history .batch-panel-title');
    return title && title.textContent === 'Партии (' + count + ')' &&
      document.querySelector('#tab-panel-history tr.register-row');
  };
  const began = performance.now();
  const observer = new MutationObserver(() => {
    if (!shown()) return;
    observer.disconnect();
    setTimeout(() => done(performance.now() - began));
  });
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  tab.click();
)";

void seed_batches(const Session& session, int from, int to) {
  const testing::DemoUser& operator_user = testing::demo_user("operator");
  const Json result = must(
      session.execute_async(create_batches,
                            Json::array({from, to, operator_user.email, operator_user.password})),
      "creating batches");
  if (result != "ok") throw std::runtime_error("creating batches: " + result.dump());
}

struct Figures {
  std::vector<double> open_ms;
  std::vector<double> keystroke_ms;
};

Figures measure(const Session& session, const ProgramPage& page, int count) {
  const testing::DemoUser& chief = testing::demo_user("chief");
  Figures figures;
  for (int run = 0; run < open_runs; ++run) {
    // A fresh sign-in: the register is built anew and the batch list read afresh.
    page.sign_in_to_main(chief.email, chief.password);
    std::this_thread::sleep_for(300ms);
    figures.open_ms.push_back(
        must(session.execute_async(open_register, Json::array({count})), "opening the register")
            .get<double>());
    if (run + 1 < open_runs) page.sign_out();
  }

  install_keystroke_probe(page, header_field, register_list, "data-search");
  for (const std::string& query : queries) {
    // Backspaces empty the field; their keystrokes are recorded but not counted.
    const std::string current =
        page.js("return document.querySelector(arguments[0]).value", Json::array({header_field}));
    std::string backspaces;
    for (std::size_t i = 0; i < utf8_length(current); ++i) backspaces += backspace_key;
    type_timed(page, header_field, backspaces);
    std::this_thread::sleep_for(300ms);
    type_timed(page, header_field, query);
  }
  for (const KeystrokeSample& sample : keystroke_samples(page)) {
    // Only keystrokes that add a character count; an emptied field is not a search.
    if (sample.text.empty()) continue;
    bool is_prefix_of_query = false;
    for (const std::string& query : queries) is_prefix_of_query |= query.starts_with(sample.text);
    if (is_prefix_of_query) figures.keystroke_ms.push_back(sample.ms);
  }
  page.sign_out();
  return figures;
}

void report(const Figures& small, const Figures& large) {
  const auto line = [](const char* what, int count, const std::vector<double>& samples) {
    std::printf("%s (%d batches, %zu samples): p50 %.1f ms, p95 %.1f ms\n", what, count,
                samples.size(), percentile(samples, 50), percentile(samples, 95));
  };
  line("Open the \"Партии\" tab to its list shown", small_register, small.open_ms);
  line("Open the \"Партии\" tab to its list shown", large_register, large.open_ms);
  line("Keystroke in the header search to the filtered register", small_register,
       small.keystroke_ms);
  line("Keystroke in the header search to the filtered register", large_register,
       large.keystroke_ms);
  std::printf("%d / %d batches at p50: open %.2f, keystroke %.2f\n", large_register, small_register,
              percentile(large.open_ms, 50) / percentile(small.open_ms, 50),
              percentile(large.keystroke_ms, 50) / percentile(small.keystroke_ms, 50));
}

}  // namespace
}  // namespace ordavin::e2e

int main() {
  using namespace ordavin::e2e;
  return run_benchmark("batches", [](const RunEnvironment& run) {
    const Session session(run.driver(), program_path(), {"--automation"});
    const ProgramPage page(session);
    // Seeding 5,000 batches takes longer than the driver's default script time-out.
    must(session.call("POST", "/timeouts", {{"script", 600000}}), "setting the script time-out");
    if (!page_loaded(session)) throw std::runtime_error("the page never finished loading");
    seed_batches(session, 1, small_register);
    const Figures small = measure(session, page, small_register);
    seed_batches(session, small_register + 1, large_register);
    const Figures large = measure(session, page, large_register);
    report(small, large);
  });
}
