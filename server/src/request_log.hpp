#pragma once

#include <httplib.h>

namespace ordavin::server {

// One line per request on standard error: method, path (without the query), status and
// time taken. Bodies, headers and tokens are never written.
void install_request_log(httplib::Server& http);

}  // namespace ordavin::server
