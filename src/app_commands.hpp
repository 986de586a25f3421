#pragma once

#include "command_table.hpp"
#include "platform.hpp"

namespace ordavin {

// Asks the main loop to end with exit code 0. When the request cannot be delivered, writes
// "failed to exit: {reason}" to the error log, flushes the logs and ends the process with 0.
void exit_app(Platform& platform);

// Registers `exit_app`.
void register_app_commands(CommandTable& table, Platform& platform);

}  // namespace ordavin
