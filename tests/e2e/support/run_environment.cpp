#include "e2e/support/run_environment.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "e2e/support/run_support.hpp"

namespace ordavin::e2e {

namespace fs = std::filesystem;

RunEnvironment::RunEnvironment(const std::string& name)
    : m_folder(prepare_run_folder(
          (fs::temp_directory_path() / ("ordavin-" + name + "-XXXXXX")).string())) {
  setenv("ORDAVIN_E2E_DIALOGS", dialog_script().c_str(), 1);
  // The driver passes this process's environment on to the program, which reaches this server.
  m_server = std::make_unique<testing::ReferenceServer>(
      root() / "server", testing::demo_seed_file(), testing::free_port());
  setenv("ORDAVIN_E2E_API_BASE_URL", m_server->base_url().c_str(), 1);
  m_driver = std::make_unique<WebDriver>();
}

RunEnvironment::~RunEnvironment() {
  m_driver.reset();
  m_server.reset();
  // The wrapper of the last run writes its exit status after the driver has ended the program.
  std::this_thread::sleep_for(std::chrono::seconds(1));
}

RunEnvironment::RemovedFolder::~RemovedFolder() {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

int run_benchmark(const std::string& name,
                  const std::function<void(const RunEnvironment&)>& measure) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    RunEnvironment environment(name + "-bench");
    environment.server().start();
    measure(environment);
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
    return 1;
  }
}

}  // namespace ordavin::e2e
