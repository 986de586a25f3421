/*
 * Wraps a WebDriver session in the helpers a test uses to run scripts, poll conditions, find
 * elements by CSS or XPath, click, type, read text, switch screens and tabs, resize the window,
 * and save screenshots. Element references travel as the strings stored under element_key. Each
 * driver call is passed to `must` with a message naming what was wanted. sign_in_to_main and
 * sign_out poll with wait_until, so a screen change becomes a condition that either comes true
 * within the wait or makes the method throw.
 */
#include "e2e/support/program_page.hpp"

#include <fstream>
#include <stdexcept>
#include <thread>

namespace ordavin::e2e {
namespace {

// The W3C key under which an element reference travels.
constexpr const char* element_key = "element-6066-11e4-a52e-4f735466cecf";

// An XPath string literal for any text (XPath 1.0 has no escapes: concat() joins the pieces).
std::string xpath_literal(const std::string& text) {
  // Text with no single quote is simply wrapped in single quotes.
  if (text.find('\'') == std::string::npos) return "'" + text + "'";
  std::string joined = "concat(";
  std::size_t start = 0;
  // Example: It's becomes concat('It', "'", 's'). A trailing quote leaves a final empty piece, ''.
  for (std::size_t quote = text.find('\''); quote != std::string::npos;
       quote = text.find('\'', start)) {
    joined += "'" + text.substr(start, quote - start) + "', \"'\", ";
    start = quote + 1;
  }
  return joined + "'" + text.substr(start) + "')";
}

}  // namespace

Json ProgramPage::js(const std::string& script, const Json& arguments) const {
  return must(m_session.execute(script, arguments), "script failed");
}

bool ProgramPage::wait_until(const std::string& expression,
                             std::chrono::milliseconds patience) const {
  // The deadline is fixed once, so slow script calls also use up the patience.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // An exception, such as reading a property of a missing element, counts as false instead of
  // ending the wait.
  const std::string script =
      "try { return Boolean(" + expression + "); } catch (e) { return false; }";
  while (std::chrono::steady_clock::now() < deadline) {
    // A failed driver call also counts as false, and the condition is tried again 50 ms later.
    if (auto value = m_session.execute(script); value && *value == true) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string ProgramPage::element_of(const Json& found) const {
  return found.at(element_key).get<std::string>();
}

// The driver's single-element search returns the first match of `css`.
std::string ProgramPage::find(const std::string& css) const {
  return element_of(
      must(m_session.call("POST", "/element", {{"using", "css selector"}, {"value", css}}),
           "no element " + css));
}

std::string ProgramPage::button(const std::string& text) const {
  // normalize-space() trims and collapses white space, so a button whose text is "  Save  "
  // matches "Save".
  const std::string xpath = "//button[normalize-space()=" + xpath_literal(text) + "]";
  return element_of(must(m_session.call("POST", "/element", {{"using", "xpath"}, {"value", xpath}}),
                         "no button " + text));
}

void ProgramPage::click(const std::string& element) const {
  must(m_session.call("POST", "/element/" + element + "/click"), "click failed");
}

// The text goes to the WebDriver element value command, which types it into the element.
void ProgramPage::type(const std::string& element, const std::string& text) const {
  must(m_session.call("POST", "/element/" + element + "/value", {{"text", text}}), "typing failed");
}

std::string ProgramPage::text(const std::string& element) const {
  return must(m_session.call("GET", "/element/" + element + "/text"), "no text").get<std::string>();
}

std::string ProgramPage::screen() const {
  // An empty string means that no element carries data-screen.
  return js("const s = document.querySelector('[data-screen]'); return s ? s.dataset.screen : ''")
      .get<std::string>();
}

void ProgramPage::sign_in(const std::string& login, const std::string& password) const {
  if (!wait_until("document.querySelector('[data-screen=login] input[name=login]')")) {
    throw std::runtime_error("the login screen did not come");
  }
  type(find("input[name=login]"), login);
  // enter_key appended to the password submits the form.
  type(find("input[name=password]"), password + enter_key);
}

void ProgramPage::sign_in_to_main(const std::string& login, const std::string& password) const {
  sign_in(login, password);
  // The main layout counts as reached once any tab is present.
  if (!wait_until("document.querySelector('[data-screen=main] [role=tab]')")) {
    throw std::runtime_error("signing in as " + login + " did not lead to the main layout");
  }
}

void ProgramPage::sign_out() const {
  click(find("button[aria-label='Выход']"));
  if (!wait_until("document.querySelector('[data-screen=login]')")) {
    throw std::runtime_error("sign-out did not lead to the login screen");
  }
}

std::vector<std::string> ProgramPage::tab_labels() const {
  return js("return [...document.querySelectorAll('[role=tab]')].map((t) => t.textContent)")
      .get<std::vector<std::string>>();
}

std::string ProgramPage::active_tab() const {
  return js("const t = document.querySelector('[role=tab][aria-selected=true]');"
            " return t ? t.textContent : ''")
      .get<std::string>();
}

void ProgramPage::open_tab(const std::string& label) const {
  // Matches the tab's trimmed text exactly, with the same quoting as button().
  const std::string xpath = "//*[@role='tab'][normalize-space()=" + xpath_literal(label) + "]";
  click(element_of(must(m_session.call("POST", "/element", {{"using", "xpath"}, {"value", xpath}}),
                        "no tab " + label)));
}

void ProgramPage::resize(int width, int height) const {
  must(m_session.call("POST", "/window/rect", {{"width", width}, {"height", height}}),
       "resize failed");
  // The page sees the new size once the window has been laid out again.
  (void)wait_until("window.innerWidth === " + std::to_string(width) +
                       " && window.innerHeight === " + std::to_string(height),
                   std::chrono::seconds(3));
}

void ProgramPage::screenshot(const std::filesystem::path& folder, const std::string& name) const {
  // Let colour transitions (a theme switch, a hover) end and two frames be drawn, so the picture
  // shows the settled page rather than one caught between frames.
  (void)m_session.execute_async(R"(
    const done = arguments[0];
    const settled = () => document.getAnimations().every(
      (a) => !(a instanceof CSSTransition) || a.playState === 'finished');
    const wait = (frames) => requestAnimationFrame(
      () => (frames > 0 || !settled() ? wait(frames - 1) : done(true)));
    wait(2);
  )");
  const Json encoded = must(m_session.call("GET", "/screenshot"), "screenshot failed");
  std::filesystem::create_directories(folder);
  // Binary mode keeps the PNG bytes unchanged.
  std::ofstream out(folder / (name + ".png"), std::ios::binary);
  out << decode_base64(encoded.get<std::string>());
}

// Each alphabet character adds 6 bits to the buffer, and a byte is emitted whenever 8 or more are
// held. Four characters give 24 bits, which is three bytes. A padded group of three characters
// gives 18 bits, which is two bytes, and the 2 bits left over are dropped.
std::string decode_base64(const std::string& text) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const auto value = alphabet.find(c);
    if (value == std::string_view::npos) continue;  // padding and line breaks
    // Bits shifted out of the unsigned buffer are discarded, and only the low bits are ever read.
    buffer = (buffer << 6U) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> static_cast<unsigned>(bits)) & 0xFFU));
    }
  }
  return out;
}

}  // namespace ordavin::e2e
