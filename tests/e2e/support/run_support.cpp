#include "e2e/support/run_support.hpp"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace ordavin::e2e {

namespace fs = std::filesystem;

namespace {

// Resolves with {"value": ...} or {"error": message}, so a failed command is a value to compare.
constexpr const char* invoke_script = R"(
  const [command, args, done] = arguments;
  window.webkit.messageHandlers.ordavin.postMessage({ command, args }).then(
    (value) => done({ value }),
    (error) => done({ error: String(error && error.message) }));
)";

}  // namespace

fs::path program_path() {
  return ORDAVIN_E2E_PROGRAM;
}

fs::path prepare_run_folder(std::string pattern) {
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  const fs::path root = pattern;
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("ORDAVIN_E2E_EXIT_FILE", (root / "exit-status").c_str(), 1);
  setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
  return root;
}

bool eventually(const std::function<bool()>& check) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool page_loaded(const Session& session) {
  return eventually([&] {
    auto state = session.execute("return document.readyState");
    return state && *state == "complete";
  });
}

std::expected<Json, std::string> invoke_command(const Session& session, const std::string& command,
                                                const Json& args) {
  return session.execute_async(invoke_script, Json::array({command, args}));
}

int wait_for_exit_status(const fs::path& status_file) {
  if (!eventually([&] { return fs::exists(status_file) && fs::file_size(status_file) > 0; })) {
    return -1;
  }
  std::ifstream in(status_file);
  int status = -1;
  in >> status;
  return status;
}

}  // namespace ordavin::e2e
