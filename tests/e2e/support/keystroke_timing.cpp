/*
 * Measures typing latency in the page. install_keystroke_probe injects a script that, for every
 * input event, pushes a sample `{text, ms}` onto window.__keystrokes. type_timed then sends the
 * text one character at a time and waits until each keystroke has added its sample.
 * keystroke_samples reads the list back, and keystroke_times keeps only the durations. The probe
 * must be installed before typing.
 */
#include "e2e/support/keystroke_timing.hpp"

#include <chrono>
#include <stdexcept>

namespace ordavin::e2e {
namespace {

// keydown is caught in the capture phase, so the start is taken before any handler of the field
// runs. event.timeStamp and performance.now() share one time origin. If the marker already shows
// the new text, the sample is recorded at once; otherwise an observer waits until its attribute
// equals the text.
constexpr const char* probe = R"(
  const [selector, shown, attribute] = arguments;
  const input = document.querySelector(selector);
  const marker = shown ? document.querySelector(shown) : null;
  window.__keystrokes = [];
  let start = null;
  input.addEventListener('keydown', (event) => { start = event.timeStamp; }, true);
  input.addEventListener('input', () => {
    const began = start;
    const want = input.value;
    // A task queued now runs after the commit that shows the result.
    const record = () => setTimeout(() => window.__keystrokes.push(
      { text: want, ms: performance.now() - began }));
    if (!marker || marker.getAttribute(attribute) === want) return record();
    const observer = new MutationObserver(() => {
      if (marker.getAttribute(attribute) !== want) return;
      observer.disconnect();
      record();
    });
    observer.observe(marker, { attributes: true, attributeFilter: [attribute] });
  });
)";

// UTF-8 continuation bytes have the form 10xxxxxx. A Cyrillic letter is a lead byte plus one
// continuation, so it is sent as one keystroke.
bool continues_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

}  // namespace

void install_keystroke_probe(const ProgramPage& page, const std::string& field,
                             const std::string& marker, const std::string& attribute) {
  page.js(probe, Json::array({field, marker, attribute}));
}

void type_timed(const ProgramPage& page, const std::string& field, const std::string& text) {
  using namespace std::chrono_literals;
  // Counting starts from the samples already present, so earlier ones cannot satisfy the first
  // wait.
  auto taken = page.js("return window.__keystrokes.length").get<std::size_t>();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    while (at + length < text.size() && continues_character(text[at + length])) ++length;
    page.type(page.find(field), text.substr(at, length));
    at += length;
    ++taken;
    // Each keystroke gets 30 s to produce its sample before the whole typing fails.
    if (!page.wait_until("window.__keystrokes.length >= " + std::to_string(taken), 30s)) {
      throw std::runtime_error("no result for a keystroke of " + text);
    }
  }
}

std::vector<KeystrokeSample> keystroke_samples(const ProgramPage& page) {
  std::vector<KeystrokeSample> samples;
  for (const Json& sample : page.js("return window.__keystrokes")) {
    samples.push_back({sample.at("text").get<std::string>(), sample.at("ms").get<double>()});
  }
  return samples;
}

std::vector<double> keystroke_times(const std::vector<KeystrokeSample>& samples) {
  std::vector<double> times;
  times.reserve(samples.size());
  for (const KeystrokeSample& sample : samples) times.push_back(sample.ms);
  return times;
}

}  // namespace ordavin::e2e
