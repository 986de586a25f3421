/*
 * Helpers that end-to-end tests build on: an isolated run folder set up through environment
 * variables, a fixed-bound poll, and calls into the program's command bridge through WebDriver
 * asynchronous scripts. invoke_command rests on Session::execute_async, api rests on
 * invoke_command, and ServerSignIn rests on both, clearing in its destructor the token its
 * constructor set. prepare_run_folder sets variables in this process, so it has to run before the
 * program is launched for the program to inherit them.
 */
#include "e2e/support/run_support.hpp"

#include <chrono>
#include <cstdlib>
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

// The path is the ORDAVIN_E2E_PROGRAM macro, fixed when this file is compiled.
fs::path program_path() {
  return ORDAVIN_E2E_PROGRAM;
}

fs::path prepare_run_folder(std::string pattern) {
  // mkdtemp replaces the trailing XXXXXX inside the buffer, which is why `pattern` is taken by
  // value; afterwards it holds the created folder's name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  const fs::path root = pattern;
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("ORDAVIN_E2E_EXIT_FILE", (root / "exit-status").c_str(), 1);
  // The last argument 0 keeps any ASAN_OPTIONS the caller already set, while the three variables
  // above always replace theirs.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
  return root;
}

bool eventually(const std::function<bool()>& check) {
  // 300 attempts with a 100 ms sleep after each false result give the 30 s bound; a true first
  // check returns without sleeping.
  for (int attempt = 0; attempt < 300; ++attempt) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool page_loaded(const Session& session) {
  return eventually([&] {
    // A failed script call counts as not loaded yet, so polling goes on through driver errors.
    auto state = session.execute("return document.readyState");
    return state && *state == "complete";
  });
}

std::expected<Json, std::string> invoke_command(const Session& session, const std::string& command,
                                                const Json& args) {
  // The command and its args become the script's first two arguments; WebDriver appends the
  // callback as the third, which the script names `done`.
  return session.execute_async(invoke_script, Json::array({command, args}));
}

Json api(const Session& session, const std::string& method, const std::string& path,
         const Json& body) {
  const auto answer = invoke_command(session, "api_request",
                                     {{"method", method},
                                      {"path", path},
                                      {"body", body.is_null() ? Json() : Json(body.dump())},
                                      {"idempotencyKey", nullptr}});
  // Either the WebDriver call failed (its message) or the bridge answered {"error": ...} (dumped
  // as is).
  if (!answer || !answer->contains("value")) {
    throw std::runtime_error("api_request failed: " + (answer ? answer->dump() : answer.error()));
  }
  const Json& reply = (*answer)["value"];
  if (!reply.at("ok").get<bool>()) throw std::runtime_error("server refused: " + reply.dump());
  const auto text = reply.at("body").get<std::string>();
  // An empty body becomes null Json; other text must be JSON, or parse throws.
  return text.empty() ? Json() : Json::parse(text);
}

ServerSignIn::ServerSignIn(const Session& session, const testing::DemoUser& user)
    : m_session(session) {
  const Json login =
      api(session, "POST", "auth/login", {{"email", user.email}, {"password", user.password}});
  must(invoke_command(session, "set_api_token", {{"token", login.at("access_token")}}),
       "setting the token");
}

ServerSignIn::~ServerSignIn() {
  (void)invoke_command(m_session, "set_api_token", {{"token", nullptr}});
}

int wait_for_exit_status(const fs::path& status_file) {
  // The file must also be non-empty, since it can exist before the wrapper has written the status
  // into it.
  if (!eventually([&] { return fs::exists(status_file) && fs::file_size(status_file) > 0; })) {
    return -1;
  }
  std::ifstream in(status_file);
  int status = -1;
  in >> status;
  return status;
}

}  // namespace ordavin::e2e
