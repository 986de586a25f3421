#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_table.hpp"
#include "platform.hpp"
#include "task_pool.hpp"

namespace ordavin {

// Receives a command's reply on the main thread; called exactly once for every command that
// replies.
using ReplySink = std::move_only_function<void(CommandResult)>;

// Text arguments of a message that travel beside its JSON text: key and text.
using TextArguments = std::vector<std::pair<std::string, std::string>>;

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
  // Dispatches a message of the page: the JSON text of {"command": name, "args": {...}}, and the
  // long text arguments that came beside it (taken out of the page's message as they are),
  // each set into the argument record under its key.
  void dispatch_message(std::string_view message, ReplySink reply, TextArguments texts = {}) const;

 private:
  const CommandTable& m_table;
  TaskPool& m_pool;
  Platform& m_platform;
};

}  // namespace ordavin
