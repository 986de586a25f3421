#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "command_args.hpp"

namespace ordavin {

// Where a command's body runs: inside the dispatch on the main thread, or as a task on the
// worker pool with its reply posted back to the main loop.
enum class RunsOn : std::uint8_t { main_thread, task };

// A command's outcome: its JSON result (null for "nothing") or its error text.
using CommandResult = std::expected<Json, std::string>;
// A command's body with its arguments already decoded.
using CommandBody = std::move_only_function<CommandResult()>;
// Decodes the argument record and binds the body, or yields the decoding error text; no body
// runs when decoding fails.
using CommandBinder = std::function<std::expected<CommandBody, std::string>(const Json& args)>;

struct Command {
  std::string name;
  RunsOn runs_on = RunsOn::main_thread;
  // False for a command that ends the process: the caller's pending call ends with it.
  bool replies = true;
  CommandBinder bind;
};

// The table of named commands. Each module registers its own commands at start-up, before the
// window opens; the table is read-only afterwards.
class CommandTable {
 public:
  // Registers a command. Registering a name twice is a programming error: std::logic_error.
  void add(Command command);

  // Registers a command from its body and its argument decoders, in the order of the command's
  // argument list. `body` is called with one decoded value per decoder and returns anything a
  // CommandResult can be made from.
  template <class Body, class... Specs>
  void add(std::string name, RunsOn runs_on, Body body, Specs... specs);

  // A main-thread command that never replies.
  template <class Body>
  void add_without_reply(std::string name, Body body);

  [[nodiscard]] const Command* find(std::string_view name) const;

 private:
  template <class Body, class... Specs>
  static CommandBinder make_binder(std::string name, Body body, Specs... specs);

  std::map<std::string, Command, std::less<>> m_commands;
};

template <class Body, class... Specs>
CommandBinder CommandTable::make_binder(std::string name, Body body, Specs... specs) {
  return [name = std::move(name), body = std::move(body),
          specs...](const Json& args) -> std::expected<CommandBody, std::string> {
    auto decoded = decode_args(args, name, specs...);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    return CommandBody([body, values = std::move(*decoded)]() mutable -> CommandResult {
      return std::apply(body, std::move(values));
    });
  };
}

template <class Body, class... Specs>
void CommandTable::add(std::string name, RunsOn runs_on, Body body, Specs... specs) {
  auto bind = make_binder(name, std::move(body), std::move(specs)...);
  add(Command{.name = std::move(name), .runs_on = runs_on, .replies = true, .bind = bind});
}

template <class Body>
void CommandTable::add_without_reply(std::string name, Body body) {
  auto bind = make_binder(name, [body = std::move(body)]() mutable -> CommandResult {
    body();
    return Json();
  });
  add(Command{
      .name = std::move(name), .runs_on = RunsOn::main_thread, .replies = false, .bind = bind});
}

// "Command {name} not found"
std::string command_not_found_error(std::string_view name);

}  // namespace ordavin
