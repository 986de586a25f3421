#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e/support/webdriver_client.hpp"
#include "support/demo_users.hpp"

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

// One call to the accounting server through the program's bridge, as whoever the host is signed
// in as; the parsed body of a successful answer (null when empty). Throws with the answer when
// the call fails or the server refuses it.
Json api(const Session& session, const std::string& method, const std::string& path,
         const Json& body = nullptr);

// Signs the host in on the accounting server as a user for its lifetime, through the bridge and
// not the interface (which stays on its screen), as a test's set-up does; signs it out after.
class ServerSignIn {
 public:
  ServerSignIn(const Session& session, const testing::DemoUser& user);
  ServerSignIn(const ServerSignIn&) = delete;
  ServerSignIn& operator=(const ServerSignIn&) = delete;
  ~ServerSignIn();

 private:
  const Session& m_session;
};

// The exit status that the recording wrapper wrote to `status_file`, once it is there; -1 when
// the program never ended.
int wait_for_exit_status(const std::filesystem::path& status_file);

}  // namespace ordavin::e2e
