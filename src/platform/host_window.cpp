#include "host_window.hpp"

#include <fmt/core.h>
#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_context.hpp"
#include "large_replies.hpp"
#include "log.hpp"
#include "navigation.hpp"
#include "text/utf8.hpp"

namespace ordavin::gtk {
namespace {

// Holds a pending reply until the command answers, always on the main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context,
               std::shared_ptr<LargeReplies> large_replies)
      : m_reply(webkit_script_message_reply_ref(reply)),
        m_context(JSC_CONTEXT(g_object_ref(context))),
        m_large_replies(std::move(large_replies)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  PendingReply(PendingReply&&) = delete;
  PendingReply& operator=(PendingReply&&) = delete;
  ~PendingReply() {
    webkit_script_message_reply_unref(m_reply);
    g_object_unref(m_context);
  }

  void send(CommandResult result) const {
    if (!result) {
      webkit_script_message_reply_return_error_message(m_reply, result.error().c_str());
      return;
    }
    const GObjectPtr<JSCValue> value = to_page_value(std::move(*result));
    webkit_script_message_reply_return_value(m_reply, value.get());
  }

 private:
  // A text is handed over as it is: escaping a catalog of megabytes as JSON and parsing it
  // back into a value took longer than the rest of the reply. Texts that are not valid UTF-8
  // cannot reach the page as they are; through JSON they arrive with U+FFFD in place of the
  // broken bytes. A large reply is kept for the page to fetch, and only its marker is a value.
  //
  // Every value is built in the context the messages share. A large one built in a context of
  // its own, dropped once sent, crashed the program: a record of several megabytes (a list of
  // 5,000 batches) in the engine's teardown of that context, a text of 10 MB in the engine's
  // allocator ("Large heap did not find object").
  [[nodiscard]] GObjectPtr<JSCValue> to_page_value(Json result) const {
    auto [body, form] = reply_body(std::move(result));
    if (m_large_replies && body.size() >= LargeReplies::threshold_bytes) {
      const std::string marker = m_large_replies->keep(std::move(body), form).dump();
      return GObjectPtr<JSCValue>(jsc_value_new_from_json(m_context, marker.c_str()));
    }
    if (form == ReplyForm::text) {
      GBytes* bytes = g_bytes_new_static(body.data(), body.size());
      GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(m_context, bytes));
      g_bytes_unref(bytes);
      return value;
    }
    return GObjectPtr<JSCValue>(jsc_value_new_from_json(m_context, body.c_str()));
  }

  // The reply as the page reads it: a valid UTF-8 text as it is, anything else as JSON.
  static std::pair<std::string, ReplyForm> reply_body(Json result) {
    if (result.is_string()) {
      auto& text = result.get_ref<std::string&>();
      if (is_valid_utf8(text)) return {std::move(text), ReplyForm::text};
    }
    return {result.dump(-1, ' ', false, Json::error_handler_t::replace), ReplyForm::json};
  }

  WebKitScriptMessageReply* m_reply;
  JSCContext* m_context;
  std::shared_ptr<LargeReplies> m_large_replies;  // null when the page is not on the app's origin
};

// Makes the page's bridge fetch the large replies that it is answered with markers of.
void add_follow_script(WebKitUserContentManager* manager, const LargeReplies& large_replies) {
  const std::string source = large_replies.follow_script();
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void finish_with_bytes(WebKitURISchemeRequest* request, ServedAsset asset) {
  const auto size = static_cast<gint64>(asset.bytes.size());
  auto* owned = new std::string(std::move(asset.bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      owned);
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_content_type(response.get(), asset.content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
  if (is_document_type(asset.content_type)) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                std::string(app::content_security_policy).c_str());
  }
  // A large reply is served once: the engine's caches must not keep a copy.
  if (LargeReplies::is_reply_path(asset.path)) {
    soup_message_headers_append(headers, "Cache-Control", "no-store");
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// Arguments longer than this are taken out of a message as texts before it becomes JSON.
constexpr std::size_t long_text_bytes = std::size_t{64} * 1024;

// Takes the long text arguments (a file's bytes as base64) out of a message, leaving null in
// their place. Written into JSON and parsed back, a text of a hundred megabytes took half a
// minute; taken out as it is, it is copied once.
TextArguments take_long_texts(JSCValue* message) {
  TextArguments taken;
  if (jsc_value_is_object(message) == FALSE) return taken;
  const GObjectPtr<JSCValue> args(jsc_value_object_get_property(message, "args"));
  if (!args || jsc_value_is_object(args.get()) == FALSE) return taken;
  const GStrvPtr keys(jsc_value_object_enumerate_properties(args.get()));
  for (gchar** key = keys.get(); key != nullptr && *key != nullptr; ++key) {
    const GObjectPtr<JSCValue> value(jsc_value_object_get_property(args.get(), *key));
    if (jsc_value_is_string(value.get()) == FALSE) continue;
    // As bytes with their length: a text may hold U+0000.
    GBytes* bytes = jsc_value_to_string_as_bytes(value.get());
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (size >= long_text_bytes) taken.emplace_back(*key, std::string(data, size));
    g_bytes_unref(bytes);
    if (size < long_text_bytes) continue;
    const GObjectPtr<JSCValue> none(jsc_value_new_null(jsc_value_get_context(message)));
    jsc_value_object_set_property(args.get(), *key, none.get());
  }
  return taken;
}

ContextMenuItem menu_item_kind(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item) != FALSE) return ContextMenuItem::separator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return ContextMenuItem::cut;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return ContextMenuItem::copy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return ContextMenuItem::paste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
      return ContextMenuItem::paste_as_plain_text;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return ContextMenuItem::select_all;
    default:
      return ContextMenuItem::other;
  }
}

// Cuts the web view's default menu down to its editing items; shows no menu when none is left.
gboolean offer_editing_items_only(WebKitWebView* /*view*/, WebKitContextMenu* menu,
                                  GdkEvent* /*event*/, WebKitHitTestResult* /*hit*/,
                                  gpointer /*self*/) {
  std::vector<WebKitContextMenuItem*> items;
  for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(node->data));
  }
  std::vector<ContextMenuItem> kinds;
  kinds.reserve(items.size());
  for (WebKitContextMenuItem* item : items) kinds.push_back(menu_item_kind(item));
  const std::vector<std::size_t> kept = kept_context_menu_items(kinds);
  if (kept.empty()) return TRUE;
  std::vector<bool> keep(items.size(), false);
  for (const std::size_t index : kept) keep[index] = true;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!keep[i]) webkit_context_menu_remove(menu, items[i]);
  }
  return FALSE;
}

}  // namespace

HostWindow::HostWindow(const AssetMap& assets, const CommandDispatcher& dispatcher,
                       HostWindowOptions options)
    : m_assets(assets), m_dispatcher(dispatcher), m_options(std::move(options)) {
  // Large replies are fetched from the page's own origin; a page served by a development server
  // gets every reply as a value.
  if (m_options.page_origin == app::origin) m_large_replies = std::make_shared<LargeReplies>();
  create_context();
  create_web_view();
  create_window();
}

HostWindow::~HostWindow() {
  // Disconnect first: WebKit may call back while the window is being destroyed.
  m_command_signal.disconnect();
  m_policy_signal.disconnect();
  m_menu_signal.disconnect();
  m_automation_signal.disconnect();
  m_destroy_signal.disconnect();
  if (m_window != nullptr) gtk_widget_destroy(GTK_WIDGET(m_window));
}

void HostWindow::create_context() {
  const std::string data_dir = m_options.website_data_dir.string();
  const std::string cache_dir = m_options.website_cache_dir.string();
  const GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  m_context.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));

  const std::string scheme(app::scheme);
  webkit_web_context_register_uri_scheme(m_context.get(), scheme.c_str(), &HostWindow::serve_asset,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  if (m_options.automation) {
    webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
    m_automation_signal = SignalConnection(
        m_context.get(), g_signal_connect(m_context.get(), "automation-started",
                                          G_CALLBACK(&HostWindow::start_automation), this));
  }
}

void HostWindow::create_web_view() {
  m_content_manager.reset(webkit_user_content_manager_new());
  const std::string handler(app::bridge_handler);
  webkit_user_content_manager_register_script_message_handler_with_reply(m_content_manager.get(),
                                                                         handler.c_str(), nullptr);
  if (m_large_replies) add_follow_script(m_content_manager.get(), *m_large_replies);
  const std::string signal = "script-message-with-reply-received::" + handler;
  m_command_signal = SignalConnection(
      m_content_manager.get(), g_signal_connect(m_content_manager.get(), signal.c_str(),
                                                G_CALLBACK(&HostWindow::receive_command), this));

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, m_options.developer_extras ? TRUE : FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  m_web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                            "user-content-manager", m_content_manager.get(),
                                            "settings", settings, "is-controlled-by-automation",
                                            m_options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  m_policy_signal = SignalConnection(
      m_web_view,
      g_signal_connect(m_web_view, "decide-policy", G_CALLBACK(&HostWindow::decide_policy), this));
  // A development build keeps the full menu with the inspector.
  if (!m_options.developer_extras) {
    m_menu_signal = SignalConnection(
        m_web_view, g_signal_connect(m_web_view, "context-menu",
                                     G_CALLBACK(&offer_editing_items_only), nullptr));
  }
}

void HostWindow::create_window() {
  m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(m_window, std::string(app::window_title).c_str());
  gtk_window_set_default_size(m_window, app::window_width, app::window_height);
  GdkGeometry geometry{};
  geometry.min_width = app::window_min_width;
  geometry.min_height = app::window_min_height;
  gtk_window_set_geometry_hints(m_window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_maximize(m_window);
  gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_web_view));
  // Closing the window ends the event loop; the pointer is cleared so the destructor does not
  // destroy it twice.
  m_destroy_signal = SignalConnection(
      m_window, g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                   static_cast<HostWindow*>(self)->m_window = nullptr;
                                   gtk_main_quit();
                                 }),
                                 this));
}

void HostWindow::show() {
  webkit_web_view_load_uri(m_web_view, m_options.start_url.c_str());
  gtk_widget_show_all(GTK_WIDGET(m_window));
  gtk_window_present(m_window);
}

void HostWindow::serve_asset(WebKitURISchemeRequest* request, gpointer self) {
  const auto* host = static_cast<HostWindow*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_url(uri, app::origin)) {
    finish_with_error(request, fmt::format("{} is not on the application's origin", uri));
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (host->m_large_replies && LargeReplies::is_reply_path(path)) {
    auto reply = host->m_large_replies->take(path);
    if (!reply) {
      finish_with_error(request, fmt::format("{} names no kept reply", path));
      return;
    }
    finish_with_bytes(request, std::move(*reply));
    return;
  }
  auto asset = host->m_assets.serve(path);
  if (!asset) {
    log_error(asset.error());
    finish_with_error(request, asset.error());
    return;
  }
  finish_with_bytes(request, std::move(*asset));
}

gboolean HostWindow::receive_command(WebKitUserContentManager* /*manager*/, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer self) {
  const auto* host = static_cast<HostWindow*>(self);
  TextArguments texts = take_long_texts(message);
  const GCharPtr json(jsc_value_to_json(message, 0));
  auto pending =
      std::make_shared<PendingReply>(reply, jsc_value_get_context(message), host->m_large_replies);
  host->m_dispatcher.dispatch_message(
      json ? json.get() : "null",
      [pending](CommandResult result) { pending->send(std::move(result)); }, std::move(texts));
  return TRUE;
}

gboolean HostWindow::decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
  const auto* host = static_cast<HostWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    log_debug("refused to open a new window");
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri != nullptr && is_app_url(uri, host->m_options.page_origin)) return FALSE;
  log_debug(fmt::format("refused to navigate away to {}", uri != nullptr ? uri : "(none)"));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void HostWindow::start_automation(WebKitWebContext* /*context*/, WebKitAutomationSession* session,
                                  gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(app::product_name).c_str());
  webkit_application_info_set_version(info, app::version_major, app::version_minor,
                                      app::version_patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session lives as long as the context; its handler is released with it.
  g_signal_connect(session, "create-web-view", G_CALLBACK(&HostWindow::automation_web_view), self);
}

WebKitWebView* HostWindow::automation_web_view(WebKitAutomationSession* /*session*/,
                                               gpointer self) {
  return static_cast<HostWindow*>(self)->m_web_view;
}

}  // namespace ordavin::gtk
