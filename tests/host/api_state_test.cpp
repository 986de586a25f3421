/*
 * Checks that a fresh ApiState holds no token, and that set_token keeps any non-empty text
 * exactly, spaces and tabs included, while an empty string or null clears it.
 */
#include "api_state.hpp"

#include <gtest/gtest.h>

namespace ordavin {
namespace {

TEST(ApiState, StartsEmpty) {
  EXPECT_EQ(ApiState().token(), std::nullopt);
}

TEST(ApiState, NullAndEmptyClearOtherTextsAreKeptUnchanged) {
  struct Case {
    std::optional<std::string> set;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases{{.set = "abc", .expected = "abc"},
                                {.set = " ", .expected = " "},
                                {.set = "", .expected = std::nullopt},
                                {.set = std::nullopt, .expected = std::nullopt},
                                {.set = "a b\tc", .expected = "a b\tc"}};
  for (const auto& c : cases) {
    ApiState state;
    // Each case first stores a token, which shows that empty and null erase a stored value rather
    // than just leaving none set.
    state.set_token("previous");
    state.set_token(c.set);
    EXPECT_EQ(state.token(), c.expected) << c.set.value_or("<null>");
  }
}

}  // namespace
}  // namespace ordavin
