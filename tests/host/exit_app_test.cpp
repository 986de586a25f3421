/*
 * Tests exit_app: dispatching it asks the platform to end the main loop with code 0 and never
 * replies, and if request_exit fails, the process itself must exit with code 0 after printing the
 * failure.
 */
#include <gtest/gtest.h>

#include "app_commands.hpp"
#include "command_dispatcher.hpp"
#include "fake_platform.hpp"

namespace ordavin {
namespace {

TEST(ExitApp, AsksTheMainLoopToEndWithCodeZeroAndSendsNoReply) {
  testing::FakePlatform platform;
  CommandTable table;
  register_app_commands(table, platform);
  TaskPool pool(1);
  const CommandDispatcher dispatcher(table, pool, platform);
  int replies = 0;
  dispatcher.dispatch("exit_app", Json::object(), [&replies](CommandResult) { ++replies; });
  EXPECT_EQ(platform.exit_codes, std::vector{0});
  EXPECT_EQ(replies, 0);
}

TEST(ExitAppDeathTest, EndsTheProcessWithCodeZeroWhenTheLoopCannotBeReached) {
  testing::FakePlatform platform;
  platform.exit_result = std::unexpected(std::string("the main loop is gone"));
  // EXPECT_EXIT runs the call in a child process and matches the message against that child's
  // stderr.
  EXPECT_EXIT(exit_app(platform), ::testing::ExitedWithCode(0),
              "failed to exit: the main loop is gone");
}

}  // namespace
}  // namespace ordavin
