#include "navigation.hpp"

namespace ordavin {

bool is_app_url(std::string_view url, std::string_view app_origin) {
  if (url == "about:blank" || url == "about:srcdoc") return true;
  if (!url.starts_with(app_origin)) return false;
  // The origin must end where the URL's authority ends, so "ordavin://localhost.example/" or
  // "ordavin://localhost@elsewhere/" is not the application's own.
  const std::string_view rest = url.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace ordavin
