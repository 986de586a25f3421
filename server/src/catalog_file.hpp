#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ordavin::server {

struct WasteTypeEntry {
  std::string code;
  std::string name;
  std::string fkko_code;
  std::optional<std::int64_t> hazard_class;
  std::optional<std::string> aggregate_state;
  bool registration_allowed = false;
};

// The registrable entries (hazard class I to V) of a gzip-compressed FKKO catalog file: a JSON
// array of records with `code`, `name`, `hazard_class` and optionally `fkko_code` and
// `aggregate_state`. A record without `fkko_code` gets the printed form of its code's digits.
std::expected<std::vector<WasteTypeEntry>, std::string> read_catalog_file(
    const std::filesystem::path& path);

// "FKKO-11101011495" → "1 11 010 11 49 5"; empty when the code does not carry eleven digits.
std::string printed_fkko_code(const std::string& code);

}  // namespace ordavin::server
