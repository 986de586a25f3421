// The host process: builds the application context, opens the one window on the embedded user
// interface and runs the event loop until the window closes or `exit_app` asks it to end.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>

#include "api_state.hpp"
#include "app_context.hpp"
#include "assets.hpp"
#include "command_dispatcher.hpp"
#include "host_commands.hpp"
#include "http_client.hpp"
#include "platform/glib_log.hpp"
#include "platform/gtk_platform.hpp"
#include "platform/host_window.hpp"
#include "transport.hpp"
#ifdef ORDAVIN_E2E
#include "platform/e2e_support.hpp"
#include "scripted_dialogs.hpp"
#endif

namespace {

// Task commands may wait on the network, a dialog or the disk; this many run at once.
constexpr std::size_t task_threads = 8;

[[noreturn]] void fatal(std::string_view message) {
  std::fprintf(stderr, "ordavin: %.*s\n", static_cast<int>(message.size()), message.data());
  std::exit(1);
}

bool automation_requested([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef ORDAVIN_E2E
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") return true;
  }
#endif
  return false;
}

ordavin::gtk::HostWindowOptions window_options(const ordavin::Platform& platform, bool automation) {
  const auto identifier = std::string(ordavin::app::identifier);
  ordavin::gtk::HostWindowOptions options;
#ifdef ORDAVIN_DEV_MODE
  options.start_url = std::string(ordavin::app::dev_server_origin) + "/";
  options.page_origin = ordavin::app::dev_server_origin;
  options.developer_extras = true;
#else
  options.start_url = ordavin::app::start_url;
  options.page_origin = ordavin::app::origin;
#endif
  options.website_data_dir = platform.user_data_dir() / identifier / "webview";
  options.website_cache_dir =
      std::filesystem::path(g_get_user_cache_dir()) / identifier / "webview";
  options.automation = automation;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ordavin;
  gtk::route_log_to_glib();
  const bool automation = automation_requested(argc, argv);
  // The release program reads no command-line arguments, so none are handed to GTK either.
  if (gtk_init_check(nullptr, nullptr) == FALSE) fatal("cannot open the display");

  try {
    ensure_curl_initialized();
    const AssetMap assets(embedded_assets());
    if (assets.find("/index.html") == nullptr) {
      throw std::runtime_error("the embedded user interface has no /index.html");
    }
    // Shared state lives until the process ends; nothing below is destroyed on the way out.
    static ApiState api_state;
    static gtk::GtkPlatform platform;
    static CommandTable table;
#ifdef ORDAVIN_E2E
    // Scripted file dialogs and launcher when the test names a script; the real ones otherwise.
    static const std::unique_ptr<Platform> scripted = scripted_dialogs_from_environment(platform);
    Platform& services_platform = scripted ? *scripted : platform;
#else
    Platform& services_platform = platform;
#endif
    register_host_commands(table,
                           HostServices{.api_state = api_state, .platform = services_platform});
#ifdef ORDAVIN_E2E
    gtk::e2e::register_e2e_commands(table);
#endif
    static TaskPool pool(task_threads);
    static const CommandDispatcher dispatcher(table, pool, platform);
    static const AssetMap served_assets = assets;
    static gtk::HostWindow window(served_assets, dispatcher, window_options(platform, automation));
#ifdef ORDAVIN_E2E
    gtk::e2e::install_first_script_exit(window.content_manager());
#endif
    platform.set_parent_window(window.window());
    window.show();
    gtk_main();
    // Leaving while signed in ends the session on the server too, so that its token is not left
    // valid; a server that does not answer holds the exit back for at most two seconds.
    end_session(api_state, std::chrono::seconds(2));
    // Ends without unwinding: task threads may be blocked in requests that have no time-out,
    // and their replies are dropped with the process.
    std::fflush(nullptr);
    std::_Exit(platform.exit_code());
  } catch (const std::exception& error) {
    fatal(std::string("the application context failed during creation: ") + error.what());
  }
}
