#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "e2e/support/webdriver_client.hpp"
#include "support/reference_server.hpp"

namespace ordavin::e2e {

// What runs of the program need, for an end-to-end suite or a benchmark: a fresh run folder
// (see prepare_run_folder) with the path of the dialog script the program answers its file
// dialogs and launcher from; the reference server with the demo seed on a free port kept across
// its restarts (not started), whose address the program takes; and one WebKitWebDriver. Ending
// it ends the driver and the server, lets the last program write its exit status and removes the
// folder.
class RunEnvironment {
 public:
  // The folder is made below the system's temporary folder as "ordavin-<name>-XXXXXX".
  explicit RunEnvironment(const std::string& name);
  RunEnvironment(const RunEnvironment&) = delete;
  RunEnvironment& operator=(const RunEnvironment&) = delete;
  ~RunEnvironment();

  [[nodiscard]] const std::filesystem::path& root() const { return m_folder.path; }
  // Where the program reads its dialog script (format in src/scripted_dialogs.hpp).
  [[nodiscard]] std::filesystem::path dialog_script() const { return root() / "dialogs.json"; }
  [[nodiscard]] testing::ReferenceServer& server() const { return *m_server; }
  [[nodiscard]] const WebDriver& driver() const { return *m_driver; }

 private:
  struct RemovedFolder {
    explicit RemovedFolder(std::filesystem::path folder) : path(std::move(folder)) {}
    RemovedFolder(const RemovedFolder&) = delete;
    RemovedFolder& operator=(const RemovedFolder&) = delete;
    ~RemovedFolder();

    std::filesystem::path path;
  };

  RemovedFolder m_folder;
  std::unique_ptr<testing::ReferenceServer> m_server;
  std::unique_ptr<WebDriver> m_driver;
};

// The main function of a benchmark: runs `measure` with a run environment named after the
// benchmark whose server is started, each figure printed as soon as it is measured. Returns the
// process's exit status: 1, with the failure on standard error, when `measure` throws.
int run_benchmark(const std::string& name,
                  const std::function<void(const RunEnvironment&)>& measure);

}  // namespace ordavin::e2e
