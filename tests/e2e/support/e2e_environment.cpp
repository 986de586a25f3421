/*
 * Keeps the state of a whole GoogleTest run in one function-local State. SetUp creates the
 * RunEnvironment and picks the screenshot folder, and TearDown destroys the RunEnvironment. The
 * static accessors that need the run throw logic_error outside that span. ProgramRun launches the
 * program with `--automation` through the shared driver and wraps its session in a ProgramPage, on
 * which the screenshot and theme helpers act. E2eTest starts the server again before each test.
 */
#include "e2e/support/e2e_environment.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "e2e/support/run_support.hpp"
#include "support/temp_dir.hpp"

namespace ordavin::e2e {

namespace fs = std::filesystem;

namespace {

struct State {
  std::unique_ptr<RunEnvironment> run;
  fs::path artifacts;
};

// The State is built on first use, so tests and the environment share one instance without any
// global being constructed in a fixed order.
State& state() {
  static State the_state;
  return the_state;
}

fs::path choose_artifacts_folder() {
  // A non-empty ORDAVIN_ARTIFACTS wins. An unset or empty one falls back to a time-stamped folder.
  if (const char* chosen = std::getenv("ORDAVIN_ARTIFACTS"); chosen && *chosen) return chosen;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> stamp{};
  // The stamp runs from the year down to the second, so runs started in different seconds get
  // separate folders.
  std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local);
  return fs::temp_directory_path() / "ordavin-artifacts" / stamp.data();
}

// Turns use before SetUp, or after TearDown, into a clear error instead of a null dereference.
template <typename T>
T& required(const std::unique_ptr<T>& part) {
  if (!part) throw std::logic_error("the end-to-end environment is not set up");
  return *part;
}

}  // namespace

void E2eEnvironment::SetUp() {
  State& suite = state();
  // The program of a suite reads no files of a development tree.
  unsetenv("ORDAVIN_DEV_ROOT");
  // The run must exist before set_dialog_script, which reads root() and the run's dialog script
  // path.
  suite.run = std::make_unique<RunEnvironment>("e2e");
  // Starts from an empty script, holding only the record path.
  set_dialog_script(Json::object());
  suite.artifacts = choose_artifacts_folder();
}

void E2eEnvironment::TearDown() {
  State& suite = state();
  // Ends the server and the driver before the folder is reported.
  suite.run.reset();
  // The folder exists only if some test saved a screenshot, so nothing is printed for runs without
  // any.
  if (fs::exists(suite.artifacts))
    std::cout << "Screenshots of this run: " << suite.artifacts.string() << "\n";
}

const fs::path& E2eEnvironment::root() {
  return required(state().run).root();
}

// Unlike the other accessors, this one does not check the run; before SetUp it returns an empty
// path.
const fs::path& E2eEnvironment::artifacts() {
  return state().artifacts;
}

const WebDriver& E2eEnvironment::driver() {
  return required(state().run).driver();
}

testing::ReferenceServer& E2eEnvironment::server() {
  return required(state().run).server();
}

void E2eEnvironment::set_dialog_script(Json script) {
  // Every script records to the same run file, replacing any `record` the caller set.
  script["record"] = (root() / "dialogs.jsonl").string();
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // program reads it.
  std::ofstream(required(state().run).dialog_script()) << script.dump();
}

// Reads one JSON object per line. A missing file yields an empty list.
std::vector<Json> E2eEnvironment::dialog_requests() {
  std::vector<Json> lines;
  std::ifstream in(root() / "dialogs.jsonl");
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

fs::path E2eEnvironment::exit_status_file() {
  return root() / "exit-status";
}

// `session` is declared before `page`, so it is built first and the page wraps a live session.
ProgramRun::ProgramRun()
    : session(E2eEnvironment::driver(), program_path(), {"--automation"}), page(session) {}

void ProgramRun::shoot(const std::string& name) const {
  page.screenshot(E2eEnvironment::artifacts(), name);
}

void ProgramRun::shoot_sizes(const std::string& name) const {
  // The theme is read once, because resizing does not change it. Names come out as
  // "<name>-1100-<theme>" and then "<name>-1920-<theme>".
  const std::string theme = page.js("return document.documentElement.dataset.theme");
  for (const auto& [width, height] : {std::pair{1100, 700}, std::pair{1920, 1080}}) {
    page.resize(width, height);
    shoot(fmt::format("{}-{}-{}", name, width, theme));
  }
}

void ProgramRun::shoot_sizes_and_themes(const std::string& name) const {
  // Two toggles bring the theme back to where it started.
  for (int turn = 0; turn < 2; ++turn) {
    shoot_sizes(name);
    toggle_theme();
  }
}

void ProgramRun::toggle_theme() const {
  const std::string theme = page.js("return document.documentElement.dataset.theme");
  page.click(page.find(".main-header .theme-toggle"));
  // dump() quotes the old theme as a JS string literal. The wait ends once the page reports any
  // other value.
  if (!page.wait_until("document.documentElement.dataset.theme !== " + Json(theme).dump())) {
    throw std::runtime_error("the theme did not change from " + theme);
  }
}

std::string libreoffice_text(const fs::path& document, const std::string& convert_to,
                             const std::string& extension) {
  // The converted file takes the document's stem and `extension`, in the run's "converted" folder;
  // a private office profile there keeps the conversion apart from any other one.
  const fs::path out = E2eEnvironment::root() / "converted";
  const std::string command = "timeout 300 soffice -env:UserInstallation=file://" +
                              (E2eEnvironment::root() / "office-profile").string() +
                              " --headless --convert-to '" + convert_to + "' --outdir '" +
                              out.string() + "' '" + document.string() + "' >/dev/null 2>&1";
  // A non-zero status, including the one from `timeout` after 300 s, throws.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("LibreOffice failed");
  return testing::read_file(out / (document.stem().string() + "." + extension));
}

void E2eTest::SetUp() {
  E2eEnvironment::server().start();
}

}  // namespace ordavin::e2e
