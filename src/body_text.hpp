#pragma once

#include <string>
#include <string_view>

namespace ordavin {

// The charset a Content-Type value declares, lower-cased and unquoted; empty when none.
std::string declared_charset(std::string_view content_type);

// A response body as text: decoded by the charset its Content-Type declares, UTF-8 when it
// declares none or one this system does not know. Bytes that do not decode become U+FFFD.
std::string decode_body_text(std::string_view bytes, std::string_view content_type);

}  // namespace ordavin
