#pragma once

#include <webkit2/webkit2.h>

#include "command_table.hpp"

// Hooks of the end-to-end variant of the host; release builds contain none of them.
namespace ordavin::gtk::e2e {

// Commands the end-to-end tests and benchmarks drive the bridge with: `e2e_echo` (main thread,
// returns its `text`), `e2e_text` (task, returns a text of `length` bytes) and `e2e_clock` (main
// thread, returns the host's monotonic clock in microseconds).
void register_e2e_commands(CommandTable& table);

// With ORDAVIN_E2E_EXIT_ON_FIRST_SCRIPT set, the process prints "first-script {µs}" (the
// monotonic clock when the first script of a page using `manager` ran) and ends at once: the
// start-up benchmark, which times the host and the bare web view through this same hook.
void install_first_script_exit(WebKitUserContentManager* manager);

}  // namespace ordavin::gtk::e2e
