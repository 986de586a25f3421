/*
 * Implements the platform interface on GTK and GIO. Toolkit work goes through
 * on_main_thread_and_wait. That helper runs the work directly when the caller owns the default
 * main context. Otherwise it queues the work with run_on_main_loop and blocks on a future. Dialogs
 * build a native file chooser, add filters and run it, and any response other than accept yields
 * an empty result. request_exit records the code that exit_code later reports and quits the GTK
 * loop.
 */
#include "gtk_platform.hpp"

#include <gio/gio.h>

#include <future>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/gobject_ptr.hpp"

namespace ordavin::gtk {
namespace {

bool on_main_thread() {
  return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

// Runs `work` on the main thread and waits for its result: directly when already there,
// otherwise through the main loop while the calling worker thread blocks.
template <class Result, class Work>
Result on_main_thread_and_wait(GtkPlatform& platform, Work work) {
  // Running directly is required: waiting on the main thread for work queued to that same thread
  // would never return.
  if (on_main_thread()) return work();
  std::promise<Result> promise;
  auto future = promise.get_future();
  // Capturing promise and work by reference holds because future.get() keeps this frame alive
  // until the main loop has set the value.
  platform.run_on_main_loop([&promise, &work] { promise.set_value(work()); });
  return future.get();
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      // An extension "pdf" becomes the glob "*.pdf"; a filter with no extensions gets no pattern.
      const std::string pattern = "*." + extension;
      gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
}

std::filesystem::path chooser_path(GtkFileChooser* chooser) {
  const GCharPtr name(gtk_file_chooser_get_filename(chooser));
  return name ? std::filesystem::path(name.get()) : std::filesystem::path();
}

}  // namespace

void GtkPlatform::run_on_main_loop(std::move_only_function<void()> work) {
  using Work = std::move_only_function<void()>;
  // The work moves to the heap, and the callback runs it once and returns G_SOURCE_REMOVE. GLib
  // then calls the destroy notify, which deletes it. The notify also frees the work if the source
  // is removed before running.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

std::filesystem::path GtkPlatform::user_data_dir() const {
  return g_get_user_data_dir();
}

std::expected<std::filesystem::path, std::string> GtkPlatform::executable_path() const {
  std::error_code error;
  // On Linux /proc/self/exe is a symlink to the running binary, and a failed read returns the
  // error's text.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(error.message());
  return path;
}

SaveDialogResult GtkPlatform::save_dialog(const SaveDialogRequest& request) {
  return on_main_thread_and_wait<SaveDialogResult>(*this, [this, &request]() -> SaveDialogResult {
    const GObjectPtr<GtkFileChooserNative> dialog(
        gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(),
                                    m_parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
    auto* chooser = GTK_FILE_CHOOSER(dialog.get());
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    add_filters(chooser, request.filters);
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) {
      // Cancel, close or any non-accept response gives an empty optional rather than an error.
      // Neither dialog here ever returns the error side.
      return std::optional<std::filesystem::path>{};
    }
    return std::optional(chooser_path(chooser));
  });
}

OpenDialogResult GtkPlatform::open_dialog(const OpenDialogRequest& request) {
  return on_main_thread_and_wait<OpenDialogResult>(*this, [this, &request]() -> OpenDialogResult {
    const GObjectPtr<GtkFileChooserNative> dialog(
        gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(),
                                    m_parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
    auto* chooser = GTK_FILE_CHOOSER(dialog.get());
    gtk_file_chooser_set_select_multiple(chooser, request.multiple ? TRUE : FALSE);
    add_filters(chooser, request.filters);
    std::vector<std::filesystem::path> paths;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) {
      return paths;
    }
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = names; item != nullptr; item = item->next) {
      paths.emplace_back(static_cast<const char*>(item->data));
    }
    // Frees each name with g_free and then the list; the paths were already copied out.
    g_slist_free_full(names, g_free);
    return paths;
  });
}

std::expected<void, std::string> GtkPlatform::open_with_default_application(
    const std::filesystem::path& path) {
  // The launcher may talk to the desktop session; keep it on the main thread with the rest of
  // the toolkit.
  return on_main_thread_and_wait<std::expected<void, std::string>>(
      *this, [&path]() -> std::expected<void, std::string> {
        GError* raw_error = nullptr;
        const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &raw_error));
        // uri is null when conversion fails, and raw_error is then set. Otherwise the launch
        // itself may set it.
        if (uri && g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw_error) != FALSE) {
          return {};
        }
        const GErrorPtr error(raw_error);
        return std::unexpected(std::string(error ? error->message : "unknown error"));
      });
}

std::expected<void, std::string> GtkPlatform::request_exit(int exit_code) {
  // gtk_main_level is 0 outside gtk_main, where gtk_main_quit would have no loop to stop.
  if (gtk_main_level() == 0) return std::unexpected(std::string("the event loop is not running"));
  // Stored before quitting so the code is in place when the loop returns and exit_code() is read.
  m_exit_code = exit_code;
  gtk_main_quit();
  return {};
}

}  // namespace ordavin::gtk
