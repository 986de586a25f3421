#pragma once

#include <string_view>

namespace ordavin {

// Whether the page may navigate to `url`: only documents of the application's own origin (and
// the blank document frames start with) are loaded; every other address is refused.
bool is_app_url(std::string_view url, std::string_view app_origin);

}  // namespace ordavin
