#pragma once

#include <functional>
#include <string_view>

#include "command_table.hpp"
#include "platform.hpp"
#include "task_pool.hpp"

namespace ordavin {

// Receives a command's reply on the main thread; called exactly once for every command that
// replies.
using ReplySink = std::move_only_function<void(CommandResult)>;

// Hands each call from the page to its command: looks the name up, decodes the arguments, runs
// main-thread commands at once and task commands on the pool, and sends exactly one reply for
// every call (an unknown name, bad arguments and a handler's exception included), always on the
// main thread.
class CommandDispatcher {
 public:
  CommandDispatcher(const CommandTable& table, TaskPool& pool, Platform& platform)
      : m_table(table), m_pool(pool), m_platform(platform) {}

  // Call on the main thread.
  void dispatch(std::string_view name, const Json& args, ReplySink reply) const;
  // Dispatches a message of the page: the JSON text of {"command": name, "args": {...}}.
  void dispatch_message(std::string_view message, ReplySink reply) const;

 private:
  const CommandTable& m_table;
  TaskPool& m_pool;
  Platform& m_platform;
};

}  // namespace ordavin
