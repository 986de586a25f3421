#pragma once

#include <string>
#include <vector>

#include "e2e/support/program_page.hpp"

namespace ordavin::e2e {

// Starts recording in the page, for each keystroke in the field the CSS selector `field` names,
// the time from its keydown to the commit in which its result is shown: when `marker` names an
// element, the commit in which that element's attribute `attribute` equals the field's new text
// (a list marks the query its rows are for, in the same commit as the rows); without one, the end
// of the keystroke's own handling. Frames are not waited for: under Xvfb the page draws only a
// few per second. Each call starts a fresh list of samples.
void install_keystroke_probe(const ProgramPage& page, const std::string& field,
                             const std::string& marker = {}, const std::string& attribute = {});

// Types `text` into the field one character per keystroke (a WebDriver key such as Backspace is
// one character), waiting for each keystroke's sample; throws when one does not come.
void type_timed(const ProgramPage& page, const std::string& field, const std::string& text);

struct KeystrokeSample {
  // The field's text after the keystroke.
  std::string text;
  double ms = 0;
};

// The samples recorded since the probe was installed, in the keystrokes' order.
std::vector<KeystrokeSample> keystroke_samples(const ProgramPage& page);

// The times alone.
std::vector<double> keystroke_times(const std::vector<KeystrokeSample>& samples);

}  // namespace ordavin::e2e
