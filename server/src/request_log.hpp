#pragma once

#include <httplib.h>

namespace ordavin::server {

// One line per request on standard error: method, path (without the query), status and
// time taken. Bodies, headers and tokens are never written.
void install_request_log(httplib::Server& http);

// Marks the start of the request the calling thread handles; call from the pre-routing handler.
void note_request_start();

}  // namespace ordavin::server
