/*
 * Turns an HTTP body into UTF-8 text using the charset parameter of its Content-Type.
 * declared_charset extracts that parameter, lowercased and unquoted. An empty or UTF-8 label skips
 * conversion; any other label goes through iconv. When iconv does not know the charset, the bytes
 * fall back to valid_utf8, the same path UTF-8 bodies take.
 */
#include "body_text.hpp"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>

#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace ordavin {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Expects an already lowercased label; an empty label, meaning no charset was declared, counts as
// UTF-8.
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
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv's documented failure value
  if (raw == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<void, IconvCloser> cd(raw);

  std::string out;
  // Reserves twice the input size up front, so most conversions need no reallocation.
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
    // E2BIG only means the chunk was full; what was converted has already been appended, and the
    // loop goes on with the remaining input.
    if (errno == E2BIG) continue;
    // An invalid or truncated sequence: one replacement character, then go on past that byte.
    out.append(replacement);
    // Skips exactly one input byte and retries the conversion from the next one.
    ++in;
    --in_left;
  }
  return out;
}

}  // namespace

// Only the first charset parameter counts. For example, "text/plain; Charset=\"KOI8-R\"" gives
// "koi8-r", and a type with no ';' gives an empty string.
std::string declared_charset(std::string_view content_type) {
  std::size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    const std::size_t end = content_type.find(';', start + 1);
    const std::string_view parameter = trim_blanks(content_type.substr(
        start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        ascii_lower(trim_blanks(parameter.substr(0, equals))) == "charset") {
      std::string_view value = trim_blanks(parameter.substr(equals + 1));
      // Quotes are removed only when both ends are quoted.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return ascii_lower(trim_blanks(value));
    }
    // A missing next ';' sets start to npos, which ends the loop.
    start = end;
  }
  return {};
}

std::string decode_body_text(std::string_view bytes, std::string_view content_type) {
  const std::string charset = declared_charset(content_type);
  if (!is_utf8_label(charset)) {
    if (auto converted = convert_to_utf8(bytes, charset)) return std::move(*converted);
  }
  return valid_utf8(bytes);
}

}  // namespace ordavin
