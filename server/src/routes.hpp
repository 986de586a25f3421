#pragma once

#include "router.hpp"

namespace ordavin::server {

// One function per area registers its routes.
void add_auth_routes(Router& router);
void add_reference_routes(Router& router);
void add_batch_routes(Router& router);
void add_operation_routes(Router& router);
void add_document_routes(Router& router);
void add_reporting_routes(Router& router);

// Answers the stored file named by the first row of `row` (stored name, then the name to give
// the client), or 404 with `not_found` when there is no row. `what` names the record in the
// server log when its file has gone from the store.
Outcome stored_file_answer(Call& call, Statement row, const std::string& not_found,
                           const std::string& what);

// How long a session token stays valid: a working day.
constexpr std::int64_t kSessionSeconds = 8 * 3600;

}  // namespace ordavin::server
