/*
 * Builds JSON text in one growing string through chained calls, with no tree of values. A stack of
 * per-container flags places the commas: separate() runs before every value and every opening
 * bracket, and adds a comma when the innermost container already holds a value, except right after
 * a key. Callers pair each begin_* with its end_* and follow each key with one value; take() then
 * hands over the text.
 */
#include "json_writer.hpp"

#include <charconv>
#include <cmath>

namespace ordavin::server {

// Example: in {"a":1,"b":2} the key "b" finds the object's flag set and writes the comma, and its
// value 2 then finds m_after_key set and writes none.
void JsonWriter::separate() {
  if (m_after_key) {
    m_after_key = false;
    return;
  }
  if (!m_has_value.empty()) {
    if (m_has_value.back()) m_text += ',';
    m_has_value.back() = true;
  }
}

JsonWriter& JsonWriter::open(char bracket) {
  separate();
  m_text += bracket;
  m_has_value.push_back(false);
  return *this;
}

// A closing bracket never takes a comma, so separate() is not called here.
JsonWriter& JsonWriter::close(char bracket) {
  m_text += bracket;
  m_has_value.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_object() {
  return open('{');
}

JsonWriter& JsonWriter::end_object() {
  return close('}');
}

JsonWriter& JsonWriter::begin_array() {
  return open('[');
}

JsonWriter& JsonWriter::end_array() {
  return close(']');
}

JsonWriter& JsonWriter::key(std::string_view name) {
  value(name);
  m_text += ':';
  m_after_key = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  separate();
  static constexpr char hex[] = "0123456789abcdef";
  m_text += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      m_text += '\\';
      m_text += c;
    } else if (byte < 0x20) {
      m_text += "\\u00";
      m_text += hex[byte >> 4];
      m_text += hex[byte & 0x0f];
    } else {
      m_text += c;
    }
  }
  m_text += '"';
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  separate();
  char digits[24];
  auto* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  m_text.append(digits, end);
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  // JSON has no NaN or infinity, so these are written as null.
  if (!std::isfinite(number)) return null();
  separate();
  // The shortest text that reads back as the same number; a whole number keeps a ".0" so that
  // readers see the same kind of number every time.
  char digits[32];
  auto* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const std::string_view written(digits, static_cast<std::size_t>(end - digits));
  m_text += written;
  if (written.find_first_of(".e") == std::string_view::npos) m_text += ".0";
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  separate();
  m_text += flag ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  separate();
  m_text += "null";
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json_text) {
  separate();
  m_text += json_text;
  return *this;
}

}  // namespace ordavin::server
