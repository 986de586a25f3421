#include "e2e/support/e2e_environment.hpp"

#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>

#include "e2e/support/run_support.hpp"

namespace ordavin::e2e {

namespace fs = std::filesystem;

namespace {

struct State {
  fs::path root;
  fs::path artifacts;
  std::unique_ptr<testing::ReferenceServer> server;
  std::unique_ptr<WebDriver> driver;
};

State& state() {
  static State the_state;
  return the_state;
}

fs::path choose_artifacts_folder() {
  if (const char* chosen = std::getenv("ORDAVIN_ARTIFACTS"); chosen && *chosen) return chosen;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local);
  return fs::temp_directory_path() / "ordavin-artifacts" / stamp.data();
}

template <typename T>
T& required(const std::unique_ptr<T>& part) {
  if (!part) throw std::logic_error("the end-to-end environment is not set up");
  return *part;
}

}  // namespace

void E2eEnvironment::SetUp() {
  State& run = state();
  // Local storage, caches and the server's data go to a fresh folder, never the user's.
  run.root = prepare_run_folder((fs::temp_directory_path() / "ordavin-e2e-XXXXXX").string());
  setenv("ORDAVIN_E2E_DIALOGS", (run.root / "dialogs.json").c_str(), 1);
  unsetenv("ORDAVIN_DEV_ROOT");
  set_dialog_script(Json::object());
  // The program reaches the server of this run; the driver passes its environment on.
  run.server = std::make_unique<testing::ReferenceServer>(
      run.root / "server", testing::demo_seed_file(), testing::free_port());
  setenv("ORDAVIN_E2E_API_BASE_URL", run.server->base_url().c_str(), 1);
  run.artifacts = choose_artifacts_folder();
  run.driver = std::make_unique<WebDriver>();
}

void E2eEnvironment::TearDown() {
  State& run = state();
  run.driver.reset();
  run.server.reset();
  // The wrapper of the last run writes its exit status after the driver has ended the program.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  fs::remove_all(run.root);
  if (fs::exists(run.artifacts))
    std::cout << "Screenshots of this run: " << run.artifacts.string() << "\n";
}

const fs::path& E2eEnvironment::root() {
  return state().root;
}

const fs::path& E2eEnvironment::artifacts() {
  return state().artifacts;
}

const WebDriver& E2eEnvironment::driver() {
  return required(state().driver);
}

testing::ReferenceServer& E2eEnvironment::server() {
  return required(state().server);
}

void E2eEnvironment::set_dialog_script(Json script) {
  script["record"] = (root() / "dialogs.jsonl").string();
  std::ofstream(root() / "dialogs.json") << script.dump();
}

std::vector<Json> E2eEnvironment::dialog_requests() {
  std::vector<Json> lines;
  std::ifstream in(root() / "dialogs.jsonl");
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

fs::path E2eEnvironment::exit_status_file() {
  return root() / "exit-status";
}

ProgramRun::ProgramRun()
    : session(E2eEnvironment::driver(), program_path(), {"--automation"}), page(session) {}

void ProgramRun::shoot(const std::string& name) const {
  page.screenshot(E2eEnvironment::artifacts(), name);
}

void E2eTest::SetUp() {
  E2eEnvironment::server().start();
}

}  // namespace ordavin::e2e
