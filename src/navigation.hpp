#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ordavin {

// Whether the page may navigate to `url`: only documents of the application's own origin (and
// the blank document frames start with) are loaded; every other address is refused.
bool is_app_url(std::string_view url, std::string_view app_origin);

// An item of the web view's own context menu, as far as the program tells them apart.
enum class ContextMenuItem : std::uint8_t {
  cut,
  copy,
  paste,
  paste_as_plain_text,
  select_all,
  separator,
  other
};

// The items of the web view's default context menu that a release build keeps, as indexes into
// `items`: the editing items only (the web view offers them only where they apply), never
// reload, back, forward or anything else, which would restart or leave the interface while the
// host still holds the session; a separator only between two kept groups.
std::vector<std::size_t> kept_context_menu_items(std::span<const ContextMenuItem> items);

}  // namespace ordavin
