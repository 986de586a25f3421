#pragma once

#include "command_table.hpp"
#include "platform.hpp"

namespace ordavin {

// Asks the main loop to end with exit code 0. When the request cannot be delivered, writes
// "failed to exit: {reason}" to the error log, flushes the logs and ends the process with 0.
void exit_app(Platform& platform);

// The native file-open dialog the user interface calls directly, with a title and filters
// ({"name", "extensions"}); yields the first chosen path, or nothing when the user cancels.
CommandResult open_file_dialog(Platform& platform, const OpenDialogRequest& request);

// Decodes the `filters` argument: a list of {"name": text, "extensions": [text, ...]}; absent or
// null is no filter.
struct FileFiltersArg {
  using value_type = std::vector<FileFilter>;
  std::string_view key;
  [[nodiscard]] std::expected<value_type, std::string> decode(const Json& record,
                                                              std::string_view command) const;
};

// Registers `exit_app` and `open_file_dialog`.
void register_app_commands(CommandTable& table, Platform& platform);

}  // namespace ordavin
