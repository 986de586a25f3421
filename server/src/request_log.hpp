#pragma once

#include <chrono>

#include "http_message.hpp"

namespace ordavin::server {

// Writes one line per request to standard error: method, path (without the query), status and
// the time from the request's head to its answer. Bodies, headers and tokens are never written.
void log_request(const HttpRequest& request, int status, std::chrono::steady_clock::duration took);

}  // namespace ordavin::server
