#pragma once

#include "route_support.hpp"
#include "router.hpp"

namespace ordavin::server {

// One function per area registers its routes.
void add_auth_routes(Router& router);
void add_reference_routes(Router& router);
void add_batch_routes(Router& router);
void add_classification_routes(Router& router);
void add_operation_routes(Router& router);
void add_document_routes(Router& router);
void add_reporting_routes(Router& router);

// How long a session token stays valid: a working day.
constexpr std::int64_t session_seconds = std::int64_t{8} * 3600;

}  // namespace ordavin::server
