/*
 * Checks two host rules: which URLs count as the application's own origin, so that navigating to
 * them is allowed, and which context-menu entries survive filtering. The parameterized suite
 * passes each NavigationCase through is_app_url against app::origin and compares the boolean. The
 * menu table compares the indices returned by kept_context_menu_items with the expected positions.
 */
#include "navigation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_context.hpp"

namespace ordavin {
namespace {

struct NavigationCase {
  std::string url;
  bool allowed;
};

// Lets gtest print a failing parameter by its URL, so a failure message names the address that
// misbehaved.
std::ostream& operator<<(std::ostream& out, const NavigationCase& c) {
  return out << c.url;
}

class AppNavigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(AppNavigation, AllowsOnlyTheApplicationsOwnOrigin) {
  EXPECT_EQ(is_app_url(GetParam().url, app::origin), GetParam().allowed);
}

// The false cases are lookalikes of the origin: a longer host, a userinfo part before an @ that
// moves the real host to example.test, an explicit port, another host, or another scheme.
// about:blank is the one URL outside the origin that is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppNavigation,
    ::testing::Values(
        NavigationCase{"ordavin://localhost/index.html", true},
        NavigationCase{"ordavin://localhost/", true}, NavigationCase{"ordavin://localhost", true},
        NavigationCase{"ordavin://localhost/batches/17?x=1#top", true},
        NavigationCase{"about:blank", true}, NavigationCase{"ordavin://localhost.example/", false},
        NavigationCase{"ordavin://localhost@example.test/", false},
        NavigationCase{"ordavin://localhost:8080/", false},
        NavigationCase{"ordavin://other/", false}, NavigationCase{"https://example.test/", false},
        NavigationCase{"http://127.0.0.1:8080/api/v1/core/health", false},
        NavigationCase{"file:///etc/passwd", false},
        NavigationCase{"data:text/html,<p>x</p>", false},
        NavigationCase{"javascript:alert(1)", false}));

// The port is part of the origin, so a port that only begins with the dev server's digits (14300
// against 1430) must not match.
TEST(AppNavigation, DevelopmentServerIsItsOwnOrigin) {
  EXPECT_TRUE(is_app_url("http://localhost:1430/src/main.tsx", app::dev_server_origin));
  EXPECT_FALSE(is_app_url("http://localhost:14300/", app::dev_server_origin));
}

TEST(ContextMenu, KeepsOnlyTheEditingItemsWithSeparatorsBetweenGroups) {
  using enum ContextMenuItem;
  // kept holds positions into items, not the items themselves.
  const struct {
    std::string menu;
    std::vector<ContextMenuItem> items;
    std::vector<std::size_t> kept;
  } cases[] = {
      // The page itself: back, forward, stop, reload and the inspector all go.
      {.menu = "page", .items = {other, other, other, other, separator, other}, .kept = {}},
      {.menu = "selected text", .items = {copy, separator, other}, .kept = {0}},
      {.menu = "text field",
       .items = {cut, copy, paste, other, separator, select_all, separator, other, other},
       .kept = {0, 1, 2, 4, 5}},
      // A separator is kept only between two kept groups, once, never at either end.
      {.menu = "leading separator", .items = {separator, other, copy}, .kept = {2}},
      {.menu = "doubled separators",
       .items = {cut, separator, other, separator, paste_as_plain_text},
       .kept = {0, 3, 4}},
      {.menu = "empty", .items = {}, .kept = {}},
  };
  // In the doubled-separators case, the separator at 1 goes because "other" at 2 is dropped. The
  // one at 3 stays once to split cut from paste_as_plain_text, which gives {0, 3, 4}.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    EXPECT_EQ(kept_context_menu_items(c.items), c.kept);
  }
}

}  // namespace
}  // namespace ordavin
