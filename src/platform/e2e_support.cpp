/*
 * Adds test-only bridge commands and an optional start-up timing hook. register_e2e_commands puts
 * three commands into a CommandTable. When an environment variable is set,
 * install_first_script_exit injects a page script. That script's first message makes the process
 * print the monotonic clock and end.
 */
#include "e2e_support.hpp"

#include <cstdio>
#include <cstdlib>

namespace ordavin::gtk::e2e {

void register_e2e_commands(CommandTable& table) {
  table.add(
      "e2e_echo", RunsOn::main_thread,
      [](const std::string& text) -> CommandResult { return Json(text); }, TextArg{"text"});
  // Builds `length` copies of 'x', so the reply text is exactly that many bytes long.
  table.add(
      "e2e_text", RunsOn::task,
      [](std::uint64_t length) -> CommandResult { return Json(std::string(length, 'x')); },
      IdArg{"length"});
  // The host's monotonic clock when the call arrived, in microseconds: consecutive calls of a
  // sequential loop time one round trip each on a fine clock.
  table.add("e2e_clock", RunsOn::main_thread,
            []() -> CommandResult { return Json(g_get_monotonic_time()); });
}

void install_first_script_exit(WebKitUserContentManager* manager) {
  // Without the variable nothing is registered or injected, and pages load normally.
  if (std::getenv("ORDAVIN_E2E_EXIT_ON_FIRST_SCRIPT") == nullptr) return;
  webkit_user_content_manager_register_script_message_handler(manager, "ordavin_startup");
  g_signal_connect(manager, "script-message-received::ordavin_startup",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer) {
                     std::printf("first-script %lld\n",
                                 static_cast<long long>(g_get_monotonic_time()));
                     std::fflush(stdout);
                     // _Exit ends at once without running destructors or atexit handlers, so the
                     // flush before it is what gets the line out.
                     std::_Exit(0);
                   }),
                   nullptr);
  // Injected at document start in the top frame only, so it posts before the page's own scripts
  // run.
  WebKitUserScript* script =
      webkit_user_script_new("window.webkit.messageHandlers.ordavin_startup.postMessage(0);",
                             WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace ordavin::gtk::e2e
