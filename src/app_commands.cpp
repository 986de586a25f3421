/*
 * Registers the application-level commands in the command table: exit_app, which sends no reply,
 * and open_file_dialog, which runs as a task. For the dialog, the title and filters are decoded
 * from the call's argument record. The platform is then asked for a single-selection dialog, and
 * the outcome becomes a JSON string, a default Json on cancel, or an error message. FileFiltersArg
 * does the filter decoding and reports any shape error through invalid_args_error.
 */
#include "app_commands.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>

#include "log.hpp"

namespace ordavin {

void exit_app(Platform& platform) {
  auto requested = platform.request_exit(0);
  // On success the main loop performs the exit, so nothing more happens here.
  if (requested) return;
  log_error(fmt::format("failed to exit: {}", requested.error()));
  // std::_Exit skips stdio flushing and atexit handlers, so buffered output, including the error
  // just logged, is flushed first.
  std::fflush(nullptr);
  // Ends at once: worker threads may be blocked in requests that have no time-out, and the
  // event loop that would have ended them cannot be reached.
  std::_Exit(0);
}

CommandResult open_file_dialog(Platform& platform, const OpenDialogRequest& request) {
  auto chosen = platform.open_dialog(request);
  if (!chosen) return std::unexpected(fmt::format("Не удалось открыть диалог: {}", chosen.error()));
  // An empty selection means the user cancelled; the command then answers with a default Json.
  if (chosen->empty()) return Json();
  // The dialog is requested with multiple set to false, so only the first path is used.
  return Json(chosen->front().string());
}

std::expected<std::vector<FileFilter>, std::string> FileFiltersArg::decode(
    const Json& record, std::string_view command) const {
  std::vector<FileFilter> filters;
  // A record that is not an object, or one without the key, counts as no filters.
  const auto found = record.is_object() ? record.find(key) : record.end();
  // For example, {} and {"filters": null} both yield an empty list, while {"filters": "x"} fails
  // below.
  if (!record.is_object() || found == record.end() || found->is_null()) return filters;
  const auto invalid = [&] {
    return std::unexpected(invalid_args_error(
        command, key, "expected a list of {name: string, extensions: [string]}"));
  };
  if (!found->is_array()) return invalid();
  for (const Json& entry : *found) {
    // Any malformed entry or extension rejects the whole argument; no partial list is returned.
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
        !entry.contains("extensions") || !entry["extensions"].is_array()) {
      return invalid();
    }
    FileFilter filter{.name = entry["name"].get<std::string>(), .extensions = {}};
    for (const Json& extension : entry["extensions"]) {
      if (!extension.is_string()) return invalid();
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

void register_app_commands(CommandTable& table, Platform& platform) {
  table.add_without_reply("exit_app", [&platform] { exit_app(platform); });
  // A task: the reply waits for the user while the main loop keeps running the dialog.
  table.add(
      "open_file_dialog", RunsOn::task,
      [&platform](const std::optional<std::string>& title, std::vector<FileFilter> filters) {
        return open_file_dialog(platform, OpenDialogRequest{.title = title.value_or(""),
                                                            .filters = std::move(filters),
                                                            .multiple = false});
      },
      TextOrNullArg{"title"}, FileFiltersArg{"filters"});
}

}  // namespace ordavin
