#include "body_text.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>

namespace ordavin {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Length of the UTF-8 sequence a lead byte starts and the range its second byte must lie in
// (excluding overlong forms, surrogates and code points above U+10FFFF).
struct LeadByte {
  int length;
  std::uint8_t low;
  std::uint8_t high;
};

std::optional<LeadByte> lead_byte(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return LeadByte{2, 0x80, 0xBF};
  if (byte == 0xE0) return LeadByte{3, 0xA0, 0xBF};
  if ((byte >= 0xE1 && byte <= 0xEC) || byte == 0xEE || byte == 0xEF) {
    return LeadByte{3, 0x80, 0xBF};
  }
  if (byte == 0xED) return LeadByte{3, 0x80, 0x9F};
  if (byte == 0xF0) return LeadByte{4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return LeadByte{4, 0x80, 0xBF};
  if (byte == 0xF4) return LeadByte{4, 0x80, 0x8F};
  return std::nullopt;
}

bool is_utf8_label(std::string_view charset) {
  return charset.empty() || charset == "utf-8" || charset == "utf8" ||
         charset == "unicode-1-1-utf-8";
}

struct IconvCloser {
  void operator()(iconv_t cd) const noexcept { iconv_close(cd); }
};

// Converts with iconv; std::nullopt when the charset is unknown to the system.
std::optional<std::string> convert_to_utf8(std::string_view bytes, const std::string& charset) {
  iconv_t raw = iconv_open("UTF-8", charset.c_str());
  if (raw == reinterpret_cast<iconv_t>(-1))
    return std::nullopt;  // NOLINT(performance-no-int-to-ptr): iconv's documented failure value
  const std::unique_ptr<void, IconvCloser> cd(raw);

  std::string out;
  out.reserve(bytes.size() * 2);
  // iconv takes a non-const input pointer but does not write through it.
  char* in =
      const_cast<char*>(bytes.data());  // NOLINT(cppcoreguidelines-pro-type-const-cast): see above
  size_t in_left = bytes.size();
  std::array<char, 4096> chunk{};
  while (in_left > 0) {
    char* outp = chunk.data();
    size_t out_left = chunk.size();
    const size_t done = iconv(raw, &in, &in_left, &outp, &out_left);
    out.append(chunk.data(), chunk.size() - out_left);
    if (done != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // An invalid or truncated sequence: one replacement character, then go on past that byte.
    out.append(replacement);
    ++in;
    --in_left;
  }
  return out;
}

}  // namespace

std::string declared_charset(std::string_view content_type) {
  std::size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    const std::size_t end = content_type.find(';', start + 1);
    const std::string_view parameter = trim(content_type.substr(
        start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && lower(trim(parameter.substr(0, equals))) == "charset") {
      std::string_view value = trim(parameter.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return lower(trim(value));
    }
    start = end;
  }
  return {};
}

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    const auto lead = lead_byte(byte);
    if (!lead) {
      out.append(replacement);
      ++i;
      continue;
    }
    // Take the longest valid prefix of the sequence; a broken one yields one replacement and
    // decoding resumes at the byte that broke it.
    std::size_t length = 1;
    while (length < static_cast<std::size_t>(lead->length) && i + length < bytes.size()) {
      const auto next = static_cast<std::uint8_t>(bytes[i + length]);
      const std::uint8_t low = length == 1 ? lead->low : 0x80;
      const std::uint8_t high = length == 1 ? lead->high : 0xBF;
      if (next < low || next > high) break;
      ++length;
    }
    if (length == static_cast<std::size_t>(lead->length)) {
      out.append(bytes.substr(i, length));
    } else {
      out.append(replacement);
    }
    i += length;
  }
  return out;
}

std::string decode_body_text(std::string_view bytes, std::string_view content_type) {
  const std::string charset = declared_charset(content_type);
  if (!is_utf8_label(charset)) {
    if (auto converted = convert_to_utf8(bytes, charset)) return std::move(*converted);
  }
  return valid_utf8(bytes);
}

}  // namespace ordavin
