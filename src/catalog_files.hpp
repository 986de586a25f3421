#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_table.hpp"
#include "platform.hpp"

namespace ordavin {

// The environment variable that names the project's source folder in development runs, so the
// catalog files of the working tree are preferred over the installed ones.
inline constexpr std::string_view catalog_dev_root_variable = "ORDAVIN_DEV_ROOT";

// The places tried for the catalog, in order: the development root's resources (full, then
// operator subset) and ../public, then the executable folder's resources (full, then operator)
// and the operator subset directly beside the executable. A root that is not known adds nothing.
std::vector<std::filesystem::path> catalog_candidates(
    const std::optional<std::string>& dev_root,
    const std::optional<std::filesystem::path>& executable);

// The same list for this process: the development root from its environment (when it is valid
// UTF-8) and the executable's path from the platform.
std::vector<std::filesystem::path> catalog_candidates(const Platform& platform);

// Decompresses a gzip stream (one or more members) into text that must be valid UTF-8.
std::expected<std::string, std::string> gunzip_text(std::string_view compressed);

// The decompressed text of the first candidate that exists. The first existing candidate decides:
// if it cannot be opened or decompressed, the later ones are not tried.
std::expected<std::string, std::string> load_fkko_catalog(
    const std::vector<std::filesystem::path>& candidates);

// Registers load_fkko_catalog. It runs as a task, so reading and decompressing the catalog never
// holds up the window.
void register_catalog_commands(CommandTable& table, const Platform& platform);

}  // namespace ordavin
