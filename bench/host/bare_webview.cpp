// The start-up baseline: a bare WebKitGTK window that serves the same embedded page from memory
// on a custom scheme, with nothing else of the host (no command table, workers, persistent
// storage or policies). Like the host's end-to-end variant, it prints "first-script {µs}" when
// the page's first script runs and ends at once.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets.hpp"

namespace {

void serve(WebKitURISchemeRequest* request, gpointer map) {
  auto asset = static_cast<const ordavin::AssetMap*>(map)->serve(
      webkit_uri_scheme_request_get_path(request));
  if (!asset) std::abort();
  auto* bytes = new std::string(std::move(asset->bytes));
  GBytes* data = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(data)),
                                   asset->content_type.c_str());
  g_object_unref(stream);
  g_bytes_unref(data);
}

void first_script(WebKitUserContentManager*, JSCValue*, gpointer) {
  std::printf("first-script %lld\n", static_cast<long long>(g_get_monotonic_time()));
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

int main() {
  gtk_init(nullptr, nullptr);
  static const ordavin::AssetMap map(ordavin::embedded_assets());
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "ordavin", &serve,
                                         const_cast<ordavin::AssetMap*>(&map), nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "ordavin");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(
      webkit_web_context_get_security_manager(context), "ordavin");

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(manager, "ordavin_startup");
  g_signal_connect(manager, "script-message-received::ordavin_startup", G_CALLBACK(first_script),
                   nullptr);
  WebKitUserScript* script =
      webkit_user_script_new("window.webkit.messageHandlers.ordavin_startup.postMessage(0);",
                             WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "ordavin://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
