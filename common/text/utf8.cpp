#include "text/utf8.hpp"

#include <algorithm>
#include <cstdint>

namespace ordavin {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of a sequence and the range of its second byte, by lead byte; 0 for a byte that cannot
// start one. The ranges leave out overlong forms, surrogates and code points above U+10FFFF.
struct Lead {
  int length = 0;
  std::uint8_t low = 0;
  std::uint8_t high = 0;
};

constexpr Lead lead_of(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {.length = 2, .low = 0x80, .high = 0xBF};
  if (byte == 0xE0) return {.length = 3, .low = 0xA0, .high = 0xBF};
  if (byte == 0xED) return {.length = 3, .low = 0x80, .high = 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {.length = 3, .low = 0x80, .high = 0xBF};
  if (byte == 0xF0) return {.length = 4, .low = 0x90, .high = 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {.length = 4, .low = 0x80, .high = 0xBF};
  if (byte == 0xF4) return {.length = 4, .low = 0x80, .high = 0x8F};
  return {};
}

// How many bytes from `at` make a valid sequence: its whole length when it is complete, else the
// length of its longest valid start (0 when the lead byte cannot start one).
std::size_t valid_prefix(std::string_view bytes, std::size_t at) {
  const Lead lead = lead_of(static_cast<std::uint8_t>(bytes[at]));
  std::size_t length = lead.length == 0 ? 0 : 1;
  while (length > 0 && length < static_cast<std::size_t>(lead.length) &&
         at + length < bytes.size()) {
    const auto next = static_cast<std::uint8_t>(bytes[at + length]);
    const std::uint8_t low = length == 1 ? lead.low : 0x80;
    const std::uint8_t high = length == 1 ? lead.high : 0xBF;
    if (next < low || next > high) break;
    ++length;
  }
  return length;
}

bool is_complete(std::string_view bytes, std::size_t at, std::size_t length) {
  return length > 0 &&
         length == static_cast<std::size_t>(lead_of(static_cast<std::uint8_t>(bytes[at])).length);
}

// Where the next byte at or after `at` that is not ASCII stands. Runs of ASCII are the common
// case in catalog text: they are skipped eight bytes at a time.
std::size_t skip_ascii(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  while (at + 8 <= text.size()) {
    std::uint64_t word = 0;
    for (int k = 0; k < 8; ++k) word |= static_cast<std::uint64_t>(bytes[at + k]) << (8 * k);
    if ((word & 0x8080808080808080ULL) != 0) break;
    at += 8;
  }
  while (at < text.size() && bytes[at] < 0x80) ++at;
  return at;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t at = skip_ascii(text, 0);
  while (at < text.size()) {
    const std::size_t length = valid_prefix(text, at);
    if (!is_complete(text, at, length)) return false;
    at = skip_ascii(text, at + length);
  }
  return true;
}

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t ascii_end = skip_ascii(bytes, at);
    out.append(bytes.substr(at, ascii_end - at));
    at = ascii_end;
    if (at == bytes.size()) break;
    const std::size_t length = valid_prefix(bytes, at);
    if (is_complete(bytes, at, length)) {
      out.append(bytes.substr(at, length));
    } else {
      out.append(replacement);
    }
    at += std::max<std::size_t>(length, 1);
  }
  return out;
}

std::size_t utf8_length(std::string_view text) {
  // Every character has exactly one byte that is not a continuation byte (10xxxxxx).
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace ordavin
