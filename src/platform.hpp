#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ordavin {

// One filter of a file dialog: a name shown to the user and the extensions it admits (without
// the dot, e.g. "pdf").
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct SaveDialogRequest {
  std::string suggested_name;
  std::vector<FileFilter> filters;
  // Empty: the dialog keeps the system's own title.
  std::string title;
};

struct OpenDialogRequest {
  std::string title;
  std::vector<FileFilter> filters;
  bool multiple = false;
};

// The chosen path, or no path when the user cancelled; an error text when no dialog could be
// shown.
using SaveDialogResult = std::expected<std::optional<std::filesystem::path>, std::string>;
// The chosen paths, empty when the user cancelled.
using OpenDialogResult = std::expected<std::vector<std::filesystem::path>, std::string>;

// What the portable core needs of the operating system. The core never includes a toolkit
// header: every platform backend implements this interface and nothing else crosses.
class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  Platform(Platform&&) = delete;
  Platform& operator=(Platform&&) = delete;
  virtual ~Platform() = default;

  // Queues `work` to run later on the main-loop thread. Safe to call from any thread.
  virtual void run_on_main_loop(std::move_only_function<void()> work) = 0;

  // The user's roaming application-data folder (the XDG data home on Linux).
  [[nodiscard]] virtual std::filesystem::path user_data_dir() const = 0;
  // The absolute path of the running executable.
  [[nodiscard]] virtual std::expected<std::filesystem::path, std::string> executable_path()
      const = 0;

  // The native dialogs. Called from a worker thread, they block that thread until the user
  // answers while the main loop runs the dialog; called on the main thread, they run it in a
  // nested loop.
  virtual SaveDialogResult save_dialog(const SaveDialogRequest& request) = 0;
  virtual OpenDialogResult open_dialog(const OpenDialogRequest& request) = 0;

  // Opens a file with the application the system associates with it, or a folder in the file
  // manager. Safe to call from any thread.
  virtual std::expected<void, std::string> open_with_default_application(
      const std::filesystem::path& path) = 0;

  // Asks the main loop to end with `exit_code`. The error text says why the request could not
  // be delivered.
  virtual std::expected<void, std::string> request_exit(int exit_code) = 0;
};

}  // namespace ordavin
