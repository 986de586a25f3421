#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ordavin {

// Every file the host writes goes through a temporary file in the target's folder that is
// renamed over the target once it is complete and on disk, so a failed or interrupted write
// never leaves a half-written file where a good one was. New files get the usual permissions
// for documents (read and write, never execute). Errors are the system's descriptions.

// Why reading a whole file failed: the file could not be opened, or reading it broke off after
// it had opened.
struct FileReadFailure {
  enum class Stage : std::uint8_t { opening, reading } stage = Stage::opening;
  std::string message;
};

// Reads a whole file.
std::expected<std::string, FileReadFailure> read_whole_file(const std::filesystem::path& path);

// Writes `bytes` as the whole content of `target`, creating or replacing it.
std::expected<void, std::string> write_file_replacing(const std::filesystem::path& target,
                                                      std::string_view bytes);

// Copies `source` to `target`, creating or replacing it.
std::expected<void, std::string> copy_file_replacing(const std::filesystem::path& source,
                                                     const std::filesystem::path& target);

// The system's description of an errno value.
std::string system_error_text(int error);

}  // namespace ordavin
