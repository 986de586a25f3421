/*
 * Routes each page call to its registered command and ensures a reply: lookup and argument errors
 * reply at once, main-thread bodies run inside dispatch, and task bodies run on the pool with
 * their result posted back through the platform's main loop.
 */
#include "command_dispatcher.hpp"

#include <fmt/core.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace ordavin {
namespace {

// A handler's exception becomes an error reply, so the page's call always settles.
CommandResult run_guarded(std::string_view name, CommandBody& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("Command {} failed: {}", name, error.what()));
  } catch (...) {
    return std::unexpected(fmt::format("Command {} failed", name));
  }
}

}  // namespace

void CommandDispatcher::dispatch(std::string_view name, const Json& args, ReplySink reply) const {
  const Command* command = m_table.find(name);
  if (command == nullptr) {
    reply(std::unexpected(command_not_found_error(name)));
    return;
  }
  auto bound = command->bind(args);
  if (!bound) {
    reply(std::unexpected(std::move(bound.error())));
    return;
  }
  if (command->runs_on == RunsOn::main_thread) {
    auto result = run_guarded(command->name, *bound);
    if (command->replies) reply(std::move(result));
    return;
  }
  // The name is copied since the task outlives this call; platform is captured by reference and
  // must outlive every pending task.
  m_pool.submit([&platform = m_platform, name = command->name, body = std::move(*bound),
                 reply = std::move(reply)]() mutable {
    auto result = run_guarded(name, body);
    platform.run_on_main_loop([reply = std::move(reply), result = std::move(result)]() mutable {
      reply(std::move(result));
    });
  });
}

void CommandDispatcher::dispatch_message(std::string_view message, ReplySink reply,
                                         TextArguments texts) const {
  // Malformed JSON yields a discarded value instead of throwing.
  Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("command") ||
      !parsed["command"].is_string()) {
    reply(std::unexpected(std::string("Invalid command message: expected {command, args}")));
    return;
  }
  const auto& name = parsed["command"].get_ref<const std::string&>();
  auto args = parsed.find("args");
  if (args == parsed.end() || !args->is_object()) {
    static const Json no_args = Json::object();
    // Missing or null args become an empty object; a non-object such as an array is passed on
    // unchanged, and every key then counts as missing. Texts are merged only into an object
    // record.
    dispatch(name, args == parsed.end() || args->is_null() ? no_args : *args, std::move(reply));
    return;
  }
  // A text whose key already exists in args replaces that JSON value.
  for (auto& [key, text] : texts) (*args)[key] = Json(std::move(text));
  dispatch(name, *args, std::move(reply));
}

}  // namespace ordavin
