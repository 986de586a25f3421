#include "utf8_text.hpp"

#include <algorithm>
#include <array>

#include "text/utf8.hpp"

namespace ordavin {
namespace {

// The characters with Unicode's White_Space property, UTF-8 encoded: the ASCII blanks, U+0085
// (next line), U+00A0 (no-break space), U+1680 (ogham space mark), U+2000 to U+200A (the
// typographic spaces), U+2028 and U+2029 (line and paragraph separators), U+202F (narrow
// no-break space), U+205F (medium mathematical space) and U+3000 (ideographic space).
constexpr std::array<std::string_view, 25> white_space = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

}  // namespace

bool is_blank_text(std::string_view text) {
  while (!text.empty()) {
    const auto* blank = std::ranges::find_if(
        white_space, [text](std::string_view space) { return text.starts_with(space); });
    if (blank == white_space.end()) return false;
    text.remove_prefix(blank->size());
  }
  return true;
}

std::optional<std::string> path_text(const std::filesystem::path& path) {
  std::string text = path.string();
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

std::string lossy_path_text(const std::filesystem::path& path) {
  return valid_utf8(path.string());
}

}  // namespace ordavin
