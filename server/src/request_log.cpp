#include "request_log.hpp"

#include <chrono>
#include <cstdio>
#include <string>

namespace ordavin::server {

namespace {

using Clock = std::chrono::steady_clock;

// httplib handles a request from routing to logging on one worker thread, so the start time
// can travel in a thread-local. Requests refused before routing (such as an oversized body)
// are logged without a time.
thread_local Clock::time_point t_started{};

std::string printable(const std::string& text) {
  std::string out;
  for (const char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}

}  // namespace

void note_request_start() {
  t_started = Clock::now();
}

void install_request_log(httplib::Server& http) {
  http.set_logger([](const httplib::Request& request, const httplib::Response& response) {
    std::string line = printable(request.method) + ' ' + printable(request.path) + ' ' +
                       std::to_string(response.status);
    if (t_started != Clock::time_point{}) {
      const auto micros =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t_started).count();
      char took[32];
      std::snprintf(took, sizeof took, " %.1fms", static_cast<double>(micros) / 1000.0);
      line += took;
      t_started = Clock::time_point{};
    }
    line += '\n';
    // One write per line keeps lines of concurrent requests whole.
    std::fwrite(line.data(), 1, line.size(), stderr);
  });
}

}  // namespace ordavin::server
