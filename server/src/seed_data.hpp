#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "sqlite_db.hpp"

namespace ordavin::server {

// Loads a seed file: users (`email`, `password`, `full_name`, `role`), `departments` and
// `organizations` (names), `waste_type_catalogs` (gzip catalog files, relative to the seed
// file) and `waste_types` (records written out). Existing records are updated by their key
// (email, name, code), so loading the same file again changes nothing.
std::expected<void, std::string> apply_seed(Connection& db, const std::filesystem::path& file);

}  // namespace ordavin::server
