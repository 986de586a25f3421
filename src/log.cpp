/*
 * Keeps one process-wide log sink guarded by one mutex. log_debug and log_error call the sink
 * while holding the lock, and set_log_sink replaces it under the same lock.
 */
#include "log.hpp"

#include <iostream>
#include <mutex>
#include <utility>

namespace ordavin {
namespace {

std::mutex& sink_mutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& current_sink() {
  // Until a sink is set, debug lines are dropped. Function-local statics are built on first use,
  // so the sink exists before the first write.
  static LogSink sink = [](LogLevel level, std::string_view message) {
    if (level == LogLevel::error) std::cerr << message << '\n';
  };
  return sink;
}

void write(LogLevel level, std::string_view message) {
  const std::scoped_lock lock(sink_mutex());
  current_sink()(level, message);
}

}  // namespace

void set_log_sink(LogSink sink) {
  const std::scoped_lock lock(sink_mutex());
  current_sink() = std::move(sink);
}

void log_debug(std::string_view message) {
  write(LogLevel::debug, message);
}
void log_error(std::string_view message) {
  write(LogLevel::error, message);
}

}  // namespace ordavin
