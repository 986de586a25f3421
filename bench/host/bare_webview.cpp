// The baseline of the host benchmarks: a bare WebKitGTK window that serves the same embedded page
// from memory on a custom scheme, with nothing else of the host (no command table, workers,
// persistent storage or policies). Through the host's own end-to-end hook it prints
// "first-script {µs}" when the page's first script runs and ends at once when
// ORDAVIN_E2E_EXIT_ON_FIRST_SCRIPT is set; otherwise it stays up until its window is closed, so
// that its memory can be measured. With --automation, WebKitWebDriver can drive it. Its one
// message handler with reply, `bare_clock`, answers every message at once with the monotonic
// clock in microseconds: the web view's own round trip, the floor of the host's bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "assets.hpp"
#include "platform/e2e_support.hpp"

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

gboolean answer_with_clock(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* now = jsc_value_new_number(jsc_value_get_context(message),
                                       static_cast<double>(g_get_monotonic_time()));
  webkit_script_message_reply_return_value(reply, now);
  g_object_unref(now);
  return TRUE;
}

// Hands WebKitWebDriver the one web view, as the host's end-to-end variant does.
void allow_automation(WebKitWebContext* context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(
      context, "automation-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "bare web view");
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) {
                           return static_cast<WebKitWebView*>(view);
                         }),
                         view);
      }),
      view);
}

}  // namespace

int main(int argc, char** argv) {
  const bool automation = argc > 1 && std::string_view(argv[1]) == "--automation";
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
  ordavin::gtk::e2e::install_first_script_exit(manager);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare_clock",
                                                                         nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::bare_clock",
                   G_CALLBACK(answer_with_clock), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager,
                              "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  if (automation) allow_automation(context, WEBKIT_WEB_VIEW(view));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "ordavin://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
