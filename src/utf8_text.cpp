#include "utf8_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "body_text.hpp"

namespace ordavin {
namespace {

// Length of a sequence and the range of its second byte, by lead byte; 0 for a byte that cannot
// start one.
struct Lead {
  int length = 0;
  std::uint8_t low = 0;
  std::uint8_t high = 0;
};

constexpr Lead lead_of(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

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

bool is_valid_utf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    // Runs of ASCII are the common case in catalog text: skip them eight bytes at a time.
    while (i + 8 <= size) {
      std::uint64_t word = 0;
      for (int k = 0; k < 8; ++k) word |= static_cast<std::uint64_t>(bytes[i + k]) << (8 * k);
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= size) break;
    const std::uint8_t byte = bytes[i];
    if (byte < 0x80) {
      ++i;
      continue;
    }
    const Lead lead = lead_of(byte);
    if (lead.length == 0 || i + lead.length > size) return false;
    if (bytes[i + 1] < lead.low || bytes[i + 1] > lead.high) return false;
    for (int k = 2; k < lead.length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    }
    i += lead.length;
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
