#pragma once

// The shared environment of the end-to-end suites. A suite links `ordavin_e2e_main` (see
// tests/README.md), which registers E2eEnvironment, and writes its tests as
//
//   TEST_F(E2eTest, ...) { const ProgramRun run; run.page.sign_in_to_main(...); run.shoot(...); }
//
// E2eTest starts the reference server before each test; a plain TEST may run without it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/program_page.hpp"
#include "e2e/support/run_environment.hpp"
#include "e2e/support/webdriver_client.hpp"
#include "support/reference_server.hpp"

namespace ordavin::e2e {

// For the whole run of a suite: a RunEnvironment (the run folder, the reference server, which
// E2eTest starts, and one WebKitWebDriver); the folder for screenshots ($ORDAVIN_ARTIFACTS or
// /tmp/ordavin-artifacts/<date-time>), printed at the end; and the dialog script that answers
// the program's file dialogs and launcher, recording what they were asked.
class E2eEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

  [[nodiscard]] static const std::filesystem::path& root();
  [[nodiscard]] static const std::filesystem::path& artifacts();
  [[nodiscard]] static const WebDriver& driver();
  [[nodiscard]] static testing::ReferenceServer& server();

  // Replaces the dialog script (format in src/scripted_dialogs.hpp); its requests are recorded
  // to the run folder and read back with dialog_requests().
  static void set_dialog_script(Json script);
  [[nodiscard]] static std::vector<Json> dialog_requests();
  // The file the program's exit status is written to when it ends.
  [[nodiscard]] static std::filesystem::path exit_status_file();
};

// One run of the program through the environment's driver; the program ends when it goes.
struct ProgramRun {
  ProgramRun();

  // Saves a screenshot as `<artifacts>/<name>.png`; name it after the suite and the state shown.
  void shoot(const std::string& name) const;
  // Screenshots at the two window sizes the program supports (1100 x 700 and full HD) in the
  // current theme, as `<name>-<width>-<theme>`; the window is left at full HD.
  void shoot_sizes(const std::string& name) const;
  // The same in both themes; the theme is left as it was.
  void shoot_sizes_and_themes(const std::string& name) const;
  // Switches the theme with the main header's toggle and waits until the page has the other one.
  void toggle_theme() const;

  Session session;
  ProgramPage page;
};

// The text LibreOffice makes of a document, converted headless in a profile of its own by the
// filter `convert_to` (e.g. "txt:Text (encoded):UTF8") into a file ending in `extension`.
std::string libreoffice_text(const std::filesystem::path& document, const std::string& convert_to,
                             const std::string& extension);

// A test that needs the server answering: starts it (again) before the test.
class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace ordavin::e2e
