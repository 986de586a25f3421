// Memory benchmark: the resident memory of the program (its own process, its web process and its
// network process, summed) after a chief has signed in and opened both catalog tabs, against a
// bare WebKitGTK window showing the same embedded page, in alternating runs of the same session
// (both driven by WebKitWebDriver, against the reference server). Each window is measured 5 s
// after the last step and again after 25 s more idle. Prints each process's resident and
// proportional (PSS) memory and the ratio of the medians at both times; asserts nothing. Run
// under a display (xvfb-run -a).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/program_page.hpp"
#include "e2e/support/run_environment.hpp"
#include "e2e/support/run_support.hpp"
#include "support/demo_users.hpp"
#include "support/process_memory.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Time left to the page after the last step, for its rendering and collection to settle.
constexpr auto settle_time = 5s;
// How long both windows are then left idle before they are measured again. WebKit drops the
// script context of the page's messages about 10 s after the last one, and with it the last
// reply (the catalog's text, twice as UTF-16: about 37 MB of the program's own process).
constexpr auto idle_time = 25s;

// The resident and proportional memory of the three processes of one window, in MB.
struct WindowMemory {
  struct Share {
    double resident = 0;
    double proportional = 0;
  };
  Share ui;
  Share web;
  Share network;

  [[nodiscard]] double resident() const { return ui.resident + web.resident + network.resident; }
  [[nodiscard]] double proportional() const {
    return ui.proportional + web.proportional + network.proportional;
  }
};

// The memory of the window whose own process is named `ui_name` (as the kernel keeps it, cut to
// 15 characters), with the web and network processes of this benchmark; the driver and the
// program's wrapper are left out.
WindowMemory window_memory(const std::string& ui_name) {
  WindowMemory memory;
  for (const bench::ProcessMemory& process : bench::descendant_memory()) {
    WindowMemory::Share* share = nullptr;
    if (process.name == ui_name.substr(0, 15)) share = &memory.ui;
    if (process.name == "WebKitWebProces") share = &memory.web;
    if (process.name == "WebKitNetworkPr") share = &memory.network;
    if (share == nullptr) continue;
    share->resident += process.resident_mb;
    share->proportional += process.proportional_mb;
  }
  return memory;
}

void print_window(const char* who, const WindowMemory& memory) {
  std::printf(
      "  %-14s own %6.1f  web %6.1f  network %5.1f  total %6.1f MB resident "
      "(proportional: %5.1f + %5.1f + %4.1f = %6.1f MB)\n",
      who, memory.ui.resident, memory.web.resident, memory.network.resident, memory.resident(),
      memory.ui.proportional, memory.web.proportional, memory.network.proportional,
      memory.proportional());
}

void wait_for_whole_catalog(const ProgramPage& page, const std::string& tab) {
  page.open_tab(tab);
  // The title reads "(N из N)" once the whole catalog is shown.
  if (!page.wait_until("/\\((\\d+) из \\1\\)/.test(document.querySelector("
                       "'[data-active=true] .catalog-title')?.textContent)",
                       120s)) {
    throw std::runtime_error("the tab " + tab + " did not show the catalog");
  }
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// A window's memory once settled, and again after it was left idle.
struct Measured {
  WindowMemory settled;
  WindowMemory idle;
};

Measured measure_twice(const std::string& ui_name) {
  std::this_thread::sleep_for(settle_time);
  Measured measured{.settled = window_memory(ui_name), .idle = {}};
  std::this_thread::sleep_for(idle_time);
  measured.idle = window_memory(ui_name);
  return measured;
}

Measured program_after_catalog_tabs(const WebDriver& driver) {
  const Session session(driver, program_path(), {"--automation"});
  (void)session.call("POST", "/timeouts", {{"script", 600000}});
  const ProgramPage page(session);
  if (!page_loaded(session)) throw std::runtime_error("the program's page did not load");
  const testing::DemoUser& chief = testing::demo_user("chief");
  page.sign_in_to_main(chief.email, chief.password);
  wait_for_whole_catalog(page, "Справочник ФККО");
  wait_for_whole_catalog(page, "Технологии переработки");
  return measure_twice("ordavin");
}

Measured bare_with_page(const WebDriver& driver, const fs::path& bare) {
  const Session session(driver, bare, {"--automation"});
  if (!page_loaded(session)) throw std::runtime_error("the bare web view's page did not load");
  return measure_twice(bare.filename().string());
}

// Collects one figure of every run and prints its summary line, the ratio of the medians.
struct Totals {
  std::vector<double> program;
  std::vector<double> bare;

  void print(const char* figure) const {
    const double program_mb = median(program);
    const double bare_mb = median(bare);
    std::printf(
        "%s: program %.0f MB, bare web view %.0f MB resident (medians); program/bare %.2f\n",
        figure, program_mb, bare_mb, program_mb / bare_mb);
  }
};

}  // namespace
}  // namespace ordavin::e2e

int main(int argc, char** argv) {
  using namespace ordavin::e2e;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <bare web view> [runs]\n", argv[0]);
    return 2;
  }
  const fs::path bare = fs::absolute(argv[1]);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  return run_benchmark("memory", [&](const RunEnvironment& run) {
    Totals settled;
    Totals idle;
    std::printf(
        "resident memory, the program signed in with both catalog tabs open, against a "
        "bare web view showing the same page (%d alternating runs), 5 s after the last step "
        "and again after 25 s more idle\n",
        runs);
    for (int round = 0; round < runs; ++round) {
      const Measured program = program_after_catalog_tabs(run.driver());
      const Measured baseline = bare_with_page(run.driver(), bare);
      print_window("program:", program.settled);
      print_window("bare web view:", baseline.settled);
      print_window("  idle:", program.idle);
      print_window("  idle, bare:", baseline.idle);
      settled.program.push_back(program.settled.resident());
      settled.bare.push_back(baseline.settled.resident());
      idle.program.push_back(program.idle.resident());
      idle.bare.push_back(baseline.idle.resident());
    }
    settled.print("memory");
    idle.print("memory, idle");
  });
}
