// Benchmarks of the real program against the real reference server, printing figures only:
// the time from launching the program to an interactive login screen, and the time from a
// keystroke in the catalog browser's search field to the table showing its result, measured in
// the page, beside a baseline keystroke in a field that filters nothing.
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

namespace ordavin::e2e {
namespace {

using namespace std::chrono_literals;
using testing::percentile;

constexpr int startup_runs = 5;
constexpr double splash_pause_ms = 1200;
// Queries typed one key at a time; the reset between them is not measured.
const std::vector<std::string> queries = {"отходы", "1 11", "ртуть", "шлам",       "4 06",
                                          "лом",    "масл", "пыль",  "11101011495"};

double epoch_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void startup(const WebDriver& driver) {
  std::vector<double> login_ready;
  std::vector<double> page_start;
  for (int run = 0; run < startup_runs; ++run) {
    const double launched = epoch_ms();
    const Session session(driver, program_path(), {"--automation"});
    const ProgramPage page(session);
    if (!page.wait_until("performance.getEntriesByName('ordavin:login-ready').length > 0")) {
      throw std::runtime_error("the login screen did not come");
    }
    const Json marks = page.js(R"(
      return { origin: performance.timeOrigin,
               ready: performance.getEntriesByName('ordavin:login-ready')[0].startTime })");
    const double origin = marks["origin"].get<double>();
    page_start.push_back(origin - launched);
    login_ready.push_back(origin + marks["ready"].get<double>() - launched);
  }
  std::printf(
      "Launch to interactive login screen (%d runs): p50 %.0f ms, p95 %.0f ms; of it the splash's "
      "fixed pause %.0f ms; launch to page start p50 %.0f ms\n",
      startup_runs, percentile(login_ready, 50), percentile(login_ready, 95), splash_pause_ms,
      percentile(page_start, 50));
}

// Types each query one key at a time into `field`, after emptying it with `reset_button`; the
// samples of all their keystrokes.
std::vector<double> type_queries(const ProgramPage& page, const std::string& field,
                                 const std::string& reset_button) {
  for (const std::string& query : queries) {
    page.click(page.find(reset_button));
    if (!page.wait_until("document.querySelector('" + field + "').value === ''")) {
      throw std::runtime_error("the field was not emptied");
    }
    // Let the list of the empty query settle before the next keystroke.
    std::this_thread::sleep_for(300ms);
    type_timed(page, field, query);
  }
  return keystroke_times(keystroke_samples(page));
}

void keystrokes(const WebDriver& driver) {
  const Session session(driver, program_path(), {"--automation"});
  const ProgramPage page(session);
  const testing::DemoUser& chief = testing::demo_user("chief");
  page.sign_in(chief.email, chief.password);
  if (!page.wait_until("document.querySelector('[data-screen=main]')")) {
    throw std::runtime_error("sign-in failed");
  }

  // Baseline: the header's batch search box, whose text no screen filters on yet.
  page.open_tab("Партии");
  const std::string header_field = "input[aria-label=\"Поиск по партиям\"]";
  install_keystroke_probe(page, header_field);
  for (const std::string& query : queries) type_timed(page, header_field, query);
  const std::vector<double> baseline = keystroke_times(keystroke_samples(page));

  page.open_tab("Справочник ФККО");
  // The title reads "(N из N)" once the whole catalog is shown.
  if (!page.wait_until("/\\((\\d+) из \\1\\)/.test(document.querySelector("
                       "'[data-active=true] .catalog-title').textContent)",
                       60s)) {
    throw std::runtime_error("the catalog did not load");
  }
  const std::string field = "[data-active=true] input[placeholder^=\"Поиск по коду\"]";
  install_keystroke_probe(page, field, "[data-active=true] .catalog-table-scroll", "data-query");
  const auto samples = type_queries(page, field, "[data-active=true] .catalog-search button");

  const double p50 = percentile(samples, 50);
  const double base50 = percentile(baseline, 50);
  std::printf(
      "Keystroke to catalog table result in the page (%zu keystrokes over %zu queries on the full "
      "catalog): "
      "p50 %.1f ms, p95 %.1f ms\n",
      samples.size(), queries.size(), p50, percentile(samples, 95));
  std::printf(
      "Baseline keystroke handled in a field that filters nothing (%zu keystrokes): p50 %.1f ms, "
      "p95 %.1f ms; catalog / baseline at p50: %.2f\n",
      baseline.size(), base50, percentile(baseline, 95), base50 > 0 ? p50 / base50 : 0.0);
}

}  // namespace
}  // namespace ordavin::e2e

int main() {
  return ordavin::e2e::run_benchmark("shell", [](const ordavin::e2e::RunEnvironment& run) {
    ordavin::e2e::startup(run.driver());
    ordavin::e2e::keystrokes(run.driver());
  });
}
