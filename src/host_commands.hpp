#pragma once

#include "api_state.hpp"
#include "command_table.hpp"
#include "platform.hpp"

namespace ordavin {

// The shared state and services every command module may use. Built once at start-up and alive
// until the process ends.
struct HostServices {
  ApiState& api_state;
  Platform& platform;
};

// Fills the command table: each module registers its own commands here, once.
void register_host_commands(CommandTable& table, HostServices services);

}  // namespace ordavin
