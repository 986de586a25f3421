#include "navigation.hpp"

#include <gtest/gtest.h>

#include "app_context.hpp"

namespace ordavin {
namespace {

struct NavigationCase {
  std::string url;
  bool allowed;
};

std::ostream& operator<<(std::ostream& out, const NavigationCase& c) {
  return out << c.url;
}

class AppNavigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(AppNavigation, AllowsOnlyTheApplicationsOwnOrigin) {
  EXPECT_EQ(is_app_url(GetParam().url, app::origin), GetParam().allowed);
}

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

TEST(AppNavigation, DevelopmentServerIsItsOwnOrigin) {
  EXPECT_TRUE(is_app_url("http://localhost:1430/src/main.tsx", app::dev_server_origin));
  EXPECT_FALSE(is_app_url("http://localhost:14300/", app::dev_server_origin));
}

}  // namespace
}  // namespace ordavin
