/*
 * Installs a log sink that copies each line into a null-terminated string for g_log, sending error
 * lines at warning level.
 */
#include "glib_log.hpp"

#include <glib.h>

#include <string>

#include "log.hpp"

namespace ordavin::gtk {

void route_log_to_glib() {
  set_log_sink([](LogLevel level, std::string_view message) {
    const std::string text(message);
    g_log("ordavin", level == LogLevel::debug ? G_LOG_LEVEL_DEBUG : G_LOG_LEVEL_WARNING, "%s",
          text.c_str());
  });
}

}  // namespace ordavin::gtk
