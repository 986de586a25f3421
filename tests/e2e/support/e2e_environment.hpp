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
#include "e2e/support/webdriver_client.hpp"
#include "support/reference_server.hpp"

namespace ordavin::e2e {

// For the whole run of a suite: a fresh run folder for the program's local storage, caches and
// exit status; the reference server with the demo seed on a free port kept across its restarts
// (not started: E2eTest starts it), whose address the program takes; one WebKitWebDriver; the
// folder for screenshots ($ORDAVIN_ARTIFACTS or /tmp/ordavin-artifacts/<date-time>), printed at
// the end; and the dialog script that answers the program's file dialogs and launcher.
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

  Session session;
  ProgramPage page;
};

// A test that needs the server answering: starts it (again) before the test.
class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

}  // namespace ordavin::e2e
