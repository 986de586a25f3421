#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordavin::server {

// Writes JSON text straight into a string. Long lists (every batch with its documents) are
// written this way rather than built as a tree of values first, which cost most of the time
// and memory of answering them.
class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);

  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(double number);
  JsonWriter& value(bool flag);
  JsonWriter& null();
  template <class T>
  JsonWriter& value(const std::optional<T>& maybe) {
    return maybe ? value(*maybe) : null();
  }

  // Adds already written JSON text as one value.
  JsonWriter& raw(std::string_view json_text);

  std::string take() { return std::move(m_text); }

 private:
  void separate();
  JsonWriter& open(char bracket);
  JsonWriter& close(char bracket);

  std::string m_text;
  // One entry per open object or array: whether it holds a value yet.
  std::vector<bool> m_has_value;
  bool m_after_key = false;
};

}  // namespace ordavin::server
