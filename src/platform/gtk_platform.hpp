#pragma once

#include <gtk/gtk.h>

#include "platform.hpp"

namespace ordavin::gtk {

// The Linux backend of the platform interface on GTK 3 and GIO.
class GtkPlatform final : public Platform {
 public:
  // Dialogs open over this window once it exists.
  void set_parent_window(GtkWindow* window) { m_parent = window; }
  // The exit code the main loop was asked to end with (0 when the window was closed).
  [[nodiscard]] int exit_code() const { return m_exit_code; }

  void run_on_main_loop(std::move_only_function<void()> work) override;
  [[nodiscard]] std::filesystem::path user_data_dir() const override;
  [[nodiscard]] std::expected<std::filesystem::path, std::string> executable_path() const override;
  SaveDialogResult save_dialog(const SaveDialogRequest& request) override;
  OpenDialogResult open_dialog(const OpenDialogRequest& request) override;
  std::expected<void, std::string> open_with_default_application(
      const std::filesystem::path& path) override;
  std::expected<void, std::string> request_exit(int exit_code) override;

 private:
  GtkWindow* m_parent = nullptr;
  int m_exit_code = 0;
};

}  // namespace ordavin::gtk
