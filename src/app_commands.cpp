#include "app_commands.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>

#include "log.hpp"

namespace ordavin {

void exit_app(Platform& platform) {
  auto requested = platform.request_exit(0);
  if (requested) return;
  log_error(fmt::format("failed to exit: {}", requested.error()));
  std::fflush(nullptr);
  // Ends at once: worker threads may be blocked in requests that have no time-out, and the
  // event loop that would have ended them cannot be reached.
  std::_Exit(0);
}

void register_app_commands(CommandTable& table, Platform& platform) {
  table.add_without_reply("exit_app", [&platform] { exit_app(platform); });
}

}  // namespace ordavin
