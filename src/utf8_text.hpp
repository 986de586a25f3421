#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ordavin {

// Whether `text` (UTF-8) is empty or holds only white space, in Unicode's sense: besides the
// ASCII blanks also the no-break, ideographic and other wide spaces and the line separators.
bool is_blank_text(std::string_view text);

// The path as UTF-8 text, or nothing when its bytes are not valid UTF-8.
std::optional<std::string> path_text(const std::filesystem::path& path);

// The path as UTF-8 text, bytes that do not decode replaced by U+FFFD.
std::string lossy_path_text(const std::filesystem::path& path);

}  // namespace ordavin
