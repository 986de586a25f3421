#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "sqlite_db.hpp"

namespace ordavin::server {

// Loads a seed file in one transaction: users (`email`, `password`, `full_name`, `role`),
// `departments` and `organizations` (names), `waste_type_catalogs` (gzip catalog files, relative
// to the seed file), `waste_types` (records written out) and `batches` (the fields of POST
// accounting/batches and `registered_by`, the e-mail of a user who may register batches).
// Existing records are updated by their key (email, name, code) and a batch whose code is taken
// is left as it is, so loading the same file again changes nothing.
std::expected<void, std::string> apply_seed(Connection& db, const std::filesystem::path& file);

}  // namespace ordavin::server
