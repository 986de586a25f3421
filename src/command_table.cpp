/*
 * Keeps commands by name in an ordered map that accepts string_view lookups, rejecting bodiless
 * and duplicate registrations with std::logic_error.
 */
#include "command_table.hpp"

#include <fmt/core.h>

#include <stdexcept>

namespace ordavin {

void CommandTable::add(Command command) {
  if (!command.bind) throw std::logic_error(fmt::format("command {} has no body", command.name));
  // Copied first, because the whole command, name included, is moved into the map.
  auto name = command.name;
  const auto [it, inserted] = m_commands.try_emplace(std::move(name), std::move(command));
  if (!inserted) throw std::logic_error(fmt::format("command {} registered twice", it->first));
}

const Command* CommandTable::find(std::string_view name) const {
  const auto it = m_commands.find(name);
  return it == m_commands.end() ? nullptr : &it->second;
}

std::string command_not_found_error(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

}  // namespace ordavin
