/*
 * Tests the command dispatcher against a table of registered handlers, using a fake platform whose
 * main loop is the test thread and a pool of two workers. Main-thread commands reply inside
 * dispatch. Task commands run on a worker and reply only when the test drains posted work with
 * run_posted. The fixture records the thread each handler body ran on, and Replies records the
 * thread each reply arrived on, so both sides of that handoff can be checked. Bad arguments,
 * handler failures, thrown exceptions and malformed messages are all expected to come back as
 * error results through the same sink.
 */
#include "command_dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fake_platform.hpp"

namespace ordavin {
namespace {

// Collects replies; each reply records the thread it arrived on.
struct Replies {
  // Results in arrival order; threads[i] is the thread on which results[i] was delivered.
  std::vector<CommandResult> results;
  std::vector<std::thread::id> threads;

  // The sink captures this, so each Replies object must outlive any task reply still waiting in
  // the posted queue; every test keeps it until its assertions finish.
  ReplySink sink() {
    return [this](CommandResult result) {
      results.push_back(std::move(result));
      threads.push_back(std::this_thread::get_id());
    };
  }
};

class CommandDispatcherTest : public ::testing::Test {
 protected:
  // Registers four commands that cover both RunsOn modes, a text argument, an unsigned id
  // argument, a handler returning an error and a handler that throws.
  CommandDispatcherTest() {
    table.add(
        "echo_text", RunsOn::main_thread,
        [this](const std::string& text) -> CommandResult {
          // Recording the thread lets tests prove the body ran synchronously on the dispatching
          // thread.
          main_thread_runs.push_back(std::this_thread::get_id());
          return Json(text);
        },
        TextArg{"text"});
    // The id parameter is std::uint64_t, read from key id, so a negative JSON number must be
    // rejected before this body runs.
    table.add(
        "task_id", RunsOn::task,
        [this](std::uint64_t id) -> CommandResult {
          task_threads.push_back(std::this_thread::get_id());
          return Json(id);
        },
        IdArg{"id"});
    table.add("fails", RunsOn::main_thread, []() -> CommandResult {
      return std::unexpected(std::string("Не удалось: причина"));
    });
    // Throws on a worker thread; the dispatcher is expected to catch it and turn what() into an
    // error reply.
    table.add("throws", RunsOn::task, []() -> CommandResult { throw std::runtime_error("boom"); });
  }

  // Members are built top to bottom, so table, platform and pool exist before dispatcher is
  // constructed from them, and dispatcher is destroyed before any of them.
  CommandTable table;
  testing::FakePlatform platform;
  TaskPool pool{2};
  CommandDispatcher dispatcher{table, pool, platform};
  // task_threads is written from a worker, so tests read it only after run_posted has delivered
  // that task's reply.
  std::vector<std::thread::id> main_thread_runs;
  std::vector<std::thread::id> task_threads;
};

// Lookup is case-sensitive: Echo_text differs from echo_text only in case and gets not-found
// synchronously, with nothing posted.
TEST_F(CommandDispatcherTest, UnknownNameIsAnsweredAtOnceWithNotFound) {
  Replies replies;
  dispatcher.dispatch("Echo_text", Json::object(), replies.sink());
  ASSERT_EQ(replies.results.size(), 1U);
  EXPECT_EQ(replies.results[0].error(), "Command Echo_text not found");
}

TEST_F(CommandDispatcherTest, MainThreadCommandAnswersInsideTheDispatch) {
  Replies replies;
  // The unregistered key extra is ignored rather than rejected.
  dispatcher.dispatch("echo_text", Json{{"text", "Учёт"}, {"extra", 1}}, replies.sink());
  ASSERT_EQ(replies.results.size(), 1U);
  EXPECT_EQ(replies.results[0].value(), Json("Учёт"));
  EXPECT_EQ(main_thread_runs, std::vector{std::this_thread::get_id()});
}

TEST_F(CommandDispatcherTest, BadArgumentsFailWithoutRunningTheBody) {
  Replies replies;
  // -1 cannot become std::uint64_t, and an empty object lacks text; the two errors use different
  // message formats, and neither body runs.
  dispatcher.dispatch("task_id", Json{{"id", -1}}, replies.sink());
  dispatcher.dispatch("echo_text", Json::object(), replies.sink());
  ASSERT_EQ(replies.results.size(), 2U);
  EXPECT_TRUE(replies.results[0].error().starts_with("invalid args `id` for command `task_id`"));
  EXPECT_EQ(replies.results[1].error(), "command echo_text missing required key text");
  EXPECT_TRUE(main_thread_runs.empty());
  EXPECT_TRUE(task_threads.empty());
}

TEST_F(CommandDispatcherTest, TaskRunsOnAWorkerAndRepliesOnTheMainLoop) {
  Replies replies;
  dispatcher.dispatch("task_id", Json{{"id", 42}}, replies.sink());
  EXPECT_TRUE(replies.results.empty()) << "a task replies only through the main loop";
  // Runs one posted item here, waiting up to 30 seconds for the worker to post it.
  ASSERT_TRUE(platform.run_posted(1));
  ASSERT_EQ(replies.results.size(), 1U);
  EXPECT_EQ(replies.results[0].value(), Json(42));
  ASSERT_EQ(task_threads.size(), 1U);
  EXPECT_NE(task_threads[0], std::this_thread::get_id());
  EXPECT_EQ(replies.threads[0], std::this_thread::get_id());
}

TEST_F(CommandDispatcherTest, FailuresAndExceptionsBecomeErrorReplies) {
  Replies replies;
  // fails is a main-thread command and replies at once, while throws needs its posted reply
  // drained, which is why results end up ordered fails then throws.
  dispatcher.dispatch("fails", Json::object(), replies.sink());
  dispatcher.dispatch("throws", Json::object(), replies.sink());
  ASSERT_TRUE(platform.run_posted(1));
  ASSERT_EQ(replies.results.size(), 2U);
  EXPECT_EQ(replies.results[0].error(), "Не удалось: причина");
  EXPECT_EQ(replies.results[1].error(), "Command throws failed: boom");
}

TEST_F(CommandDispatcherTest, TasksOverlapEachOther) {
  // Both tasks must be running at once for either to finish.
  std::latch both_started(2);
  // Added after the dispatcher was built from table, so later dispatches must see registrations
  // made to the same table afterwards.
  table.add(
      "rendezvous", RunsOn::task,
      [&both_started](std::uint64_t id) -> CommandResult {
        // Each task blocks here until the other arrives; if the pool ran them one at a time, no
        // reply would be posted and run_posted(2) would return false after its timeout.
        both_started.arrive_and_wait();
        return Json(id);
      },
      IdArg{"id"});
  Replies replies;
  dispatcher.dispatch("rendezvous", Json{{"id", 1}}, replies.sink());
  dispatcher.dispatch("rendezvous", Json{{"id", 2}}, replies.sink());
  ASSERT_TRUE(platform.run_posted(2));
  ASSERT_EQ(replies.results.size(), 2U);
  // The two replies may arrive in either order, so summing 1 + 2 = 3 checks both ids without
  // fixing their order.
  EXPECT_EQ(replies.results[0]->get<int>() + replies.results[1]->get<int>(), 3);
}

TEST_F(CommandDispatcherTest, MessagesCarryCommandAndArgs) {
  Replies replies;
  // A message is JSON text with command and args keys; the args object is what dispatch receives.
  dispatcher.dispatch_message(R"({"command": "echo_text", "args": {"text": "a"}})", replies.sink());
  // fails takes no arguments, so a message without args is accepted; the next two, one lacking
  // command and one not JSON at all, must each yield an error reply.
  dispatcher.dispatch_message(R"({"command": "fails"})", replies.sink());
  dispatcher.dispatch_message(R"({"args": {}})", replies.sink());
  dispatcher.dispatch_message("not json", replies.sink());
  ASSERT_EQ(replies.results.size(), 4U);
  EXPECT_EQ(replies.results[0].value(), Json("a"));
  EXPECT_EQ(replies.results[1].error(), "Не удалось: причина");
  EXPECT_FALSE(replies.results[2].has_value());
  EXPECT_FALSE(replies.results[3].has_value());
}

TEST_F(CommandDispatcherTest, TextsBesideAMessageReachTheirKeys) {
  table.add(
      "count_bytes", RunsOn::main_thread,
      [](const std::vector<std::uint8_t>& bytes, const std::string& name) -> CommandResult {
        return Json{{"size", bytes.size()}, {"last", bytes.back()}, {"name", name}};
      },
      BytesArg{"bytes"}, TextArg{"name"});
  Replies replies;
  // The page's message holds null where the long text was taken out.
  dispatcher.dispatch_message(R"({"command": "count_bytes", "args": {"bytes": null, "name": "a"}})",
                              replies.sink(), {{"bytes", "AAH+/w=="}});
  // A side text can also supply a key the args object omits entirely, here name.
  dispatcher.dispatch_message(R"({"command": "count_bytes", "args": {"bytes": null}})",
                              replies.sink(), {{"bytes", "AAH+/w=="}, {"name", "b"}});
  // A side text that fails to decode gives the same invalid-args error as a bad inline value
  // would.
  dispatcher.dispatch_message(R"({"command": "count_bytes", "args": {"bytes": null, "name": "c"}})",
                              replies.sink(), {{"bytes", "not base64"}});
  ASSERT_EQ(replies.results.size(), 3U);
  // Both successful calls share one side text, so they report the same size 4 and last byte 255
  // and differ only in name.
  EXPECT_EQ(replies.results[0].value(), (Json{{"size", 4}, {"last", 255}, {"name", "a"}}));
  EXPECT_EQ(replies.results[1].value(), (Json{{"size", 4}, {"last", 255}, {"name", "b"}}));
  EXPECT_TRUE(replies.results[2].error().starts_with("invalid args `bytes`"));
}

// A repeated name throws std::logic_error even when the second registration uses a different
// RunsOn.
TEST(CommandTable, RegisteringANameTwiceIsAProgrammingError) {
  CommandTable table;
  table.add("once", RunsOn::main_thread, []() -> CommandResult { return Json(); });
  EXPECT_THROW(table.add("once", RunsOn::task, []() -> CommandResult { return Json(); }),
               std::logic_error);
}

// add_without_reply runs its body synchronously within dispatch (runs is 1 right after the call)
// and never calls the sink; dispatch works on a const dispatcher.
TEST(CommandTable, CommandWithoutReplySendsNothing) {
  CommandTable table;
  int runs = 0;
  table.add_without_reply("quiet", [&runs] { ++runs; });
  testing::FakePlatform platform;
  TaskPool pool(1);
  const CommandDispatcher dispatcher(table, pool, platform);
  Replies replies;
  dispatcher.dispatch("quiet", Json::object(), replies.sink());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(replies.results.empty());
}

}  // namespace
}  // namespace ordavin
