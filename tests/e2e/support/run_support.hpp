#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e/support/webdriver_client.hpp"

namespace ordavin::e2e {

// The end-to-end variant of the program, wrapped so that its exit status lands in the file named
// by ORDAVIN_E2E_EXIT_FILE.
std::filesystem::path program_path();

// Makes a fresh folder from `pattern` (ending in XXXXXX) and points the program's local storage,
// caches and exit-status file into it, so a run never touches the user's own data. The sanitizer
// build is told not to report the toolkit's process-lifetime allocations as leaks.
std::filesystem::path prepare_run_folder(std::string pattern);

// Polls `check` every 100 ms until it yields true, for at most 30 s: a generous bound that keeps
// a broken program from hanging a suite. Not a speed check.
bool eventually(const std::function<bool()>& check);

// Waits until the session's document has finished loading.
bool page_loaded(const Session& session);

// Calls a command through the page's bridge: {"value": ...} when it answers, {"error": message}
// when it fails; the WebDriver call's own failure is the unexpected value.
std::expected<Json, std::string> invoke_command(const Session& session, const std::string& command,
                                                const Json& args);

// The exit status that the recording wrapper wrote to `status_file`, once it is there; -1 when
// the program never ended.
int wait_for_exit_status(const std::filesystem::path& status_file);

}  // namespace ordavin::e2e
