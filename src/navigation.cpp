/*
 * Decides which URLs belong to the application's origin and which entries of the web view's
 * context menu to keep. Both are pure functions over strings and enum values.
 */
#include "navigation.hpp"

#include <optional>

namespace ordavin {

bool is_app_url(std::string_view url, std::string_view app_origin) {
  if (url == "about:blank" || url == "about:srcdoc") return true;
  if (!url.starts_with(app_origin)) return false;
  // The origin must end where the URL's authority ends, so "ordavin://localhost.example/" or
  // "ordavin://localhost@elsewhere/" is not the application's own.
  const std::string_view rest = url.substr(app_origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::vector<std::size_t> kept_context_menu_items(std::span<const ContextMenuItem> items) {
  std::vector<std::size_t> kept;
  std::optional<std::size_t> separator;
  for (std::size_t i = 0; i < items.size(); ++i) {
    switch (items[i]) {
      case ContextMenuItem::cut:
      case ContextMenuItem::copy:
      case ContextMenuItem::paste:
      case ContextMenuItem::paste_as_plain_text:
      case ContextMenuItem::select_all:
        if (separator) kept.push_back(*separator);
        separator.reset();
        kept.push_back(i);
        break;
      case ContextMenuItem::separator:
        // A separator is remembered only after a kept item and emitted only before the next one,
        // so leading, trailing and repeated separators vanish: [separator, copy, separator,
        // separator, other, paste] gives [1, 3, 5].
        if (!kept.empty()) separator = i;
        break;
      case ContextMenuItem::other:
        break;
    }
  }
  return kept;
}

}  // namespace ordavin
