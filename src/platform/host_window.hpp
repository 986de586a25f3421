#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>

#include "assets.hpp"
#include "command_dispatcher.hpp"
#include "large_replies.hpp"
#include "platform/gobject_ptr.hpp"

namespace ordavin::gtk {

struct HostWindowOptions {
  // The page loaded at start and the origin the page may navigate within.
  std::string start_url;
  std::string page_origin;
  // Where the web view keeps local storage and its cache between runs.
  std::filesystem::path website_data_dir;
  std::filesystem::path website_cache_dir;
  // The web inspector, for development builds.
  bool developer_extras = false;
  // Lets WebKitWebDriver drive this window (end-to-end builds only).
  bool automation = false;
};

// The one window `main`: a web view showing the user interface, served from the asset map on
// the application's own scheme, with the command bridge attached.
class HostWindow {
 public:
  HostWindow(const AssetMap& assets, const CommandDispatcher& dispatcher,
             HostWindowOptions options);
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HostWindow(HostWindow&&) = delete;
  HostWindow& operator=(HostWindow&&) = delete;
  ~HostWindow();

  [[nodiscard]] GtkWindow* window() const { return m_window; }
  [[nodiscard]] WebKitWebView* web_view() const { return m_web_view; }
  [[nodiscard]] WebKitUserContentManager* content_manager() const {
    return m_content_manager.get();
  }

  void show();

 private:
  void create_context();
  void create_web_view();
  void create_window();

  static void serve_asset(WebKitURISchemeRequest* request, gpointer self);
  static gboolean receive_command(WebKitUserContentManager* manager, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self);
  static gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer self);
  static void start_automation(WebKitWebContext* context, WebKitAutomationSession* session,
                               gpointer self);
  static WebKitWebView* automation_web_view(WebKitAutomationSession* session, gpointer self);

  const AssetMap& m_assets;
  const CommandDispatcher& m_dispatcher;
  HostWindowOptions m_options;
  // Shared with the replies in flight, which may outlive a window being closed.
  std::shared_ptr<LargeReplies> m_large_replies;
  GObjectPtr<WebKitWebContext> m_context;
  GObjectPtr<WebKitUserContentManager> m_content_manager;
  GtkWindow* m_window = nullptr;        // owned by GTK's toplevel list until destroyed
  WebKitWebView* m_web_view = nullptr;  // owned by the window
  SignalConnection m_command_signal;
  SignalConnection m_policy_signal;
  SignalConnection m_menu_signal;
  SignalConnection m_automation_signal;
  SignalConnection m_destroy_signal;
};

}  // namespace ordavin::gtk
