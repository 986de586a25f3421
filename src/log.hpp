#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace ordavin {

enum class LogLevel : std::uint8_t { debug, error };

// Where log lines go. The platform backend routes them to the system's log; until then error
// lines go to the standard error stream and debug lines nowhere.
using LogSink = std::function<void(LogLevel, std::string_view)>;
void set_log_sink(LogSink sink);

void log_debug(std::string_view message);
void log_error(std::string_view message);

}  // namespace ordavin
