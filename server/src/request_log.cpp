/*
 * Formats one log line per request and writes it to standard error; control bytes in the method
 * and path are replaced first.
 */
#include "request_log.hpp"

#include <cstdio>
#include <string>

namespace ordavin::server {

namespace {

std::string printable(const std::string& text) {
  std::string out;
  // Bytes below 0x20 and DEL become '?', so a path holding CR or LF cannot start a made-up line in
  // the log.
  for (const char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}

}  // namespace

void log_request(const HttpRequest& request, int status, std::chrono::steady_clock::duration took) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
  char time[32];
  // Example: 1534 microseconds are written as " 1.5ms".
  std::snprintf(time, sizeof time, " %.1fms", static_cast<double>(micros) / 1000.0);
  const std::string line = printable(request.method) + ' ' + printable(request.path) + ' ' +
                           std::to_string(status) + time + '\n';
  // One write per line keeps lines of concurrent requests whole.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace ordavin::server
