// Benchmarks of the real program against the real reference server, printing figures only:
// the time from launching the program to an interactive login screen, and the time from a
// keystroke in the catalog browser's search field to the table showing its result, measured in
// the page, beside a baseline keystroke in a field that filters nothing.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/program_page.hpp"
#include "e2e/support/run_support.hpp"
#include "support/demo_users.hpp"
#include "support/reference_server.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int startup_runs = 5;
constexpr double splash_pause_ms = 1200;
// Queries typed one key at a time; the reset between them is not measured.
const std::vector<std::string> queries = {"отходы", "1 11", "ртуть", "шлам",       "4 06",
                                          "лом",    "масл", "пыль",  "11101011495"};

// Installs, once per field, a probe that records for each keystroke the time from its keydown to
// the moment its result is in the page: for the plain field, the end of the keystroke's own
// handling; when `shown` names an element, that element's data-query attribute equal to the new
// text (the catalog table marks the query its rows are for, in the same commit as the rows and
// the title). Frames are not waited for: under Xvfb the page draws only a few per second. The
// samples collect in window.__keystrokeMs.
constexpr const char* install_probe = R"(
  const [selector, shown] = arguments;
  const input = document.querySelector(selector);
  const marker = shown ? document.querySelector(shown) : null;
  window.__keystrokeMs = [];
  let start = null;
  input.addEventListener('keydown', (event) => { start = event.timeStamp; }, true);
  input.addEventListener('input', () => {
    const began = start;
    const want = input.value;
    // A task queued now runs after the commit that shows the result.
    const record = () => setTimeout(() => window.__keystrokeMs.push(performance.now() - began));
    if (!marker) return record();
    const observer = new MutationObserver(() => {
      if (marker.dataset.query !== want) return;
      observer.disconnect();
      record();
    });
    observer.observe(marker, { attributes: true, attributeFilter: ['data-query'] });
  });
)";

double percentile(std::vector<double> samples, double p) {
  std::ranges::sort(samples);
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * samples.size()));
  return samples.at(std::max<std::size_t>(rank, 1) - 1);
}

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

// Types each query one key at a time into `field`, waiting for each keystroke's sample.
std::vector<double> type_queries(const ProgramPage& page, const std::string& field,
                                 const std::string& reset_button) {
  std::vector<double> samples;
  for (const std::string& query : queries) {
    page.click(page.find(reset_button));
    if (!page.wait_until("document.querySelector('" + field + "').value === ''")) {
      throw std::runtime_error("the field was not emptied");
    }
    // Let the list of the empty query settle before the next keystroke.
    std::this_thread::sleep_for(300ms);
    std::size_t taken = page.js("return window.__keystrokeMs.length").get<std::size_t>();
    for (std::size_t at = 0; at < query.size();) {
      // One UTF-8 character per keystroke.
      std::size_t length = 1;
      while (at + length < query.size() && (query[at + length] & 0xC0) == 0x80) ++length;
      page.type(page.find(field), query.substr(at, length));
      at += length;
      ++taken;
      if (!page.wait_until("window.__keystrokeMs.length >= " + std::to_string(taken), 30s)) {
        throw std::runtime_error("no result for a keystroke of " + query);
      }
    }
  }
  return page.js("return window.__keystrokeMs").get<std::vector<double>>();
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
  page.js(install_probe, Json::array({header_field, nullptr}));
  std::vector<double> baseline;
  for (const std::string& query : queries) {
    for (std::size_t at = 0; at < query.size();) {
      std::size_t length = 1;
      while (at + length < query.size() && (query[at + length] & 0xC0) == 0x80) ++length;
      page.type(page.find(header_field), query.substr(at, length));
      at += length;
    }
  }
  (void)page.wait_until("window.__keystrokeMs.length > 0", 5s);
  std::this_thread::sleep_for(500ms);
  baseline = page.js("return window.__keystrokeMs").get<std::vector<double>>();

  page.open_tab("Справочник ФККО");
  // The title reads "(N из N)" once the whole catalog is shown.
  if (!page.wait_until("/\\((\\d+) из \\1\\)/.test(document.querySelector("
                       "'[data-active=true] .catalog-title').textContent)",
                       60s)) {
    throw std::runtime_error("the catalog did not load");
  }
  const std::string field = "[data-active=true] input[placeholder^=\"Поиск по коду\"]";
  page.js(install_probe, Json::array({field, "[data-active=true] .catalog-table-scroll"}));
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
  using namespace ordavin::e2e;
  const fs::path root = prepare_run_folder("/tmp/ordavin-shell-bench-XXXXXX");
  int status = 0;
  try {
    ordavin::testing::ReferenceServer server(root / "server", ordavin::testing::demo_seed_file(),
                                             ordavin::testing::free_port());
    setenv("ORDAVIN_E2E_API_BASE_URL", server.base_url().c_str(), 1);
    server.start();
    const WebDriver driver;
    startup(driver);
    keystrokes(driver);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
    status = 1;
  }
  // The wrapper of the last run writes its exit status after the driver has ended the program.
  std::this_thread::sleep_for(1s);
  fs::remove_all(root);
  return status;
}
