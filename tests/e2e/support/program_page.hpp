#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/support/webdriver_client.hpp"

namespace ordavin::e2e {

// Poll limit for anything the program does on its own (start, sign-in, a connection check).
// A bound that only keeps a broken program from hanging the suite; never a speed check.
inline constexpr std::chrono::seconds default_patience{30};

// The program's page as a person uses it, through one WebDriver session: finding elements by
// selector or by their text, clicking, typing, waiting for a state, and taking screenshots.
// Every failed WebDriver call throws with the driver's message, so a test fails where it broke.
class ProgramPage {
 public:
  explicit ProgramPage(const Session& session) : m_session(session) {}

  // Runs a script body and returns its value.
  // NOLINTNEXTLINE(modernize-use-nodiscard): many scripts run for their effect alone
  Json js(const std::string& script, const Json& arguments = Json::array()) const;
  // Polls a JavaScript expression until it is truthy; false when the patience runs out.
  [[nodiscard]] bool wait_until(const std::string& expression,
                                std::chrono::milliseconds patience = default_patience) const;

  // The element a CSS selector names (the first), or throws.
  [[nodiscard]] std::string find(const std::string& css) const;
  // The button whose whole text is `text`.
  [[nodiscard]] std::string button(const std::string& text) const;
  void click(const std::string& element) const;
  // Sends keystrokes to an element, as typing does.
  void type(const std::string& element, const std::string& text) const;
  [[nodiscard]] std::string text(const std::string& element) const;

  // The screen the shell shows: "splash", "login" or "main" (empty while none is drawn).
  [[nodiscard]] std::string screen() const;
  // Waits for the login screen, signs in with Enter in the password field.
  void sign_in(const std::string& login, const std::string& password) const;
  // Signs in and waits for the main layout; throws when it does not come.
  void sign_in_to_main(const std::string& login, const std::string& password) const;
  void sign_out() const;
  // The tab strip's labels in order, and the active one.
  [[nodiscard]] std::vector<std::string> tab_labels() const;
  [[nodiscard]] std::string active_tab() const;
  void open_tab(const std::string& label) const;

  void resize(int width, int height) const;
  // Saves a PNG of the page as `<folder>/<name>.png`.
  void screenshot(const std::filesystem::path& folder, const std::string& name) const;

 private:
  [[nodiscard]] std::string element_of(const Json& found) const;

  const Session& m_session;
};

// Enter and Backspace, as WebDriver sends them.
inline constexpr const char* enter_key = "\xee\x80\x87";
inline constexpr const char* backspace_key = "\xee\x80\x83";

// Decodes standard base64 (the screenshot encoding).
std::string decode_base64(const std::string& text);

}  // namespace ordavin::e2e
