#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Checking and repairing UTF-8 text, and counting its characters.
namespace ordavin {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `bytes` as valid UTF-8: each broken sequence becomes one U+FFFD and decoding resumes at the
// byte that broke it.
std::string valid_utf8(std::string_view bytes);

// The number of characters in UTF-8 text.
std::size_t utf8_length(std::string_view text);

}  // namespace ordavin
