/*
 * Drives the open_file_dialog command through a CommandDispatcher backed by a FakePlatform, then
 * checks both the reply and what the fake recorded. The fixture registers the app commands into
 * its table in the constructor, before any call. call() collects the reply through the completion
 * callback.
 */
#include <gtest/gtest.h>

#include "app_commands.hpp"
#include "command_dispatcher.hpp"
#include "fake_platform.hpp"

namespace ordavin {
namespace {

class OpenFileDialogTest : public ::testing::Test {
 protected:
  OpenFileDialogTest() { register_app_commands(table, platform); }

  // If dispatch has not replied synchronously, one posted task on the platform must run and
  // produce the reply. A reply that is still empty turns into the error "no reply", so the test
  // fails instead of reading a missing value.
  CommandResult call(const Json& args) {
    std::optional<CommandResult> reply;
    dispatcher.dispatch("open_file_dialog", args,
                        [&reply](CommandResult result) { reply = std::move(result); });
    if (!reply) {
      EXPECT_TRUE(platform.run_posted(1));
    }
    return reply.value_or(std::unexpected(std::string("no reply")));
  }

  testing::FakePlatform platform;
  CommandTable table;
  TaskPool pool{1};
  // Declared last because it is built from the three members above, and members are initialized in
  // declaration order.
  CommandDispatcher dispatcher{table, pool, platform};
};

TEST_F(OpenFileDialogTest, PassesTitleAndFiltersAndYieldsTheFirstPath) {
  // Two paths are offered, but the command yields only the first, and the request must carry
  // multiple as false.
  platform.open_answer = std::vector<std::filesystem::path>{"/tmp/скан.pdf", "/tmp/b.png"};
  const auto result = call(Json::parse(R"({"title": "Подтверждающий документ",
      "filters": [{"name": "Документы", "extensions": ["pdf", "docx"]}]})"));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, Json("/tmp/скан.pdf"));
  ASSERT_EQ(platform.open_requests.size(), 1U);
  const auto& request = platform.open_requests[0];
  EXPECT_EQ(request.title, "Подтверждающий документ");
  ASSERT_EQ(request.filters.size(), 1U);
  EXPECT_EQ(request.filters[0].name, "Документы");
  EXPECT_EQ(request.filters[0].extensions, (std::vector<std::string>{"pdf", "docx"}));
  EXPECT_FALSE(request.multiple);
}

TEST_F(OpenFileDialogTest, CancelYieldsNothingAndFailureAnError) {
  // With no open_answer set, the command replies with a null Json. value_or turns an error into
  // the string "error" so that it cannot compare equal.
  EXPECT_EQ(call(Json::object()).value_or("error"), Json());
  platform.open_answer = std::unexpected(std::string("no display"));
  EXPECT_EQ(call(Json::object()).error(), "Не удалось открыть диалог: no display");
}

TEST_F(OpenFileDialogTest, MalformedFiltersAreRefusedBeforeAnyDialog) {
  // The four shapes are not an array, no extensions, a non-string name, and a non-string
  // extension. Each must fail argument checking, and no request may reach the fake.
  for (const char* filters :
       {R"("pdf")", R"([{"name": "x"}])", R"([{"name": 1, "extensions": []}])",
        R"([{"name": "x", "extensions": [1]}])"}) {
    const auto result = call(Json::parse(std::string(R"({"filters": )") + filters + "}"));
    ASSERT_FALSE(result.has_value()) << filters;
    EXPECT_TRUE(result.error().starts_with("invalid args `filters` for command `open_file_dialog`"))
        << result.error();
  }
  EXPECT_TRUE(platform.open_requests.empty());
}

}  // namespace
}  // namespace ordavin
