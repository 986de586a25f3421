/*
 * Turns request bodies into typed values and gathers every field problem into one 422 answer.
 * `parse_object_body` first makes sure the body is a JSON object. JsonFields then reads each key
 * through `find`, which alone decides what an absent or null field means. `text`, `number` and
 * `integer` add a type check on top of that. `trimmed_text` builds on `text` and on
 * `check_max_length`, so each error lands in the caller's FieldErrors and the reader keeps going.
 */
#include "api_answer.hpp"

#include <algorithm>
#include <cmath>

#include "text/utf8.hpp"

namespace ordavin::server {

// `loc` always starts with "body". Field "volume" gives ["body","volume"], and an empty field
// gives just ["body"], which means the whole body.
json field_error(const std::string& field, const std::string& msg, const std::string& type) {
  json loc = json::array({"body"});
  if (!field.empty()) loc.push_back(field);
  return json{{"loc", loc}, {"msg", msg}, {"type", type}};
}

// A JSON null counts as absent, so a required field sent as null gets the same "missing" error as
// an omitted one. The returned pointer points into the object the caller passed.
const json* JsonFields::find(const std::string& key, const std::string& label, Presence presence) {
  const auto found = m_object.find(key);
  if (found == m_object.end() || found->is_null()) {
    if (presence == Presence::required) m_errors.add(key, label + ": обязательное поле", "missing");
    return nullptr;
  }
  return &*found;
}

std::optional<std::string> JsonFields::text(const std::string& key, const std::string& label,
                                            Presence presence) {
  const json* value = find(key, label, presence);
  if (value == nullptr) return std::nullopt;
  // A value of the wrong type is an error even for an optional field: Presence only governs
  // absence.
  if (!value->is_string()) {
    m_errors.add(key, label + ": ожидается текст", "string_type");
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<double> JsonFields::number(const std::string& key, const std::string& label,
                                         Presence presence) {
  const json* value = find(key, label, presence);
  if (value == nullptr) return std::nullopt;
  // Booleans and strings are refused, and so is any value that is not finite.
  if (!value->is_number() || !std::isfinite(value->get<double>())) {
    m_errors.add(key, label + ": ожидается число", "number_type");
    return std::nullopt;
  }
  return value->get<double>();
}

std::optional<std::int64_t> JsonFields::integer(const std::string& key, const std::string& label,
                                                Presence presence) {
  const json* value = find(key, label, presence);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  // 48.0 is as whole a number as 48; JSON writers differ in how they print it.
  if (value->is_number_float()) {
    const double number = value->get<double>();
    // The bound stays below 2^53, where every whole double converts to an exact integer. For
    // example, 48.0 gives 48, while 48.5 and 1e16 both give an int_type error.
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e15) {
      return static_cast<std::int64_t>(number);
    }
  }
  m_errors.add(key, label + ": ожидается целое число", "int_type");
  return std::nullopt;
}

std::optional<std::string> JsonFields::trimmed_text(const std::string& key,
                                                    const std::string& label, Presence presence,
                                                    std::size_t max_chars) {
  auto value = text(key, label, presence);
  if (!value) return std::nullopt;
  // Trimming comes before the length check, so surrounding blanks do not count toward `max_chars`.
  std::string trimmed = trim(*value);
  // A text of blanks only is treated as empty. It is an error when required, and yields nothing
  // without an error when optional.
  if (trimmed.empty()) {
    if (presence == Presence::required) {
      m_errors.add(key, label + ": не может быть пустым", "string_too_short");
    }
    return std::nullopt;
  }
  if (!check_max_length(m_errors, key, label, trimmed, max_chars)) return std::nullopt;
  return trimmed;
}

std::expected<json, Failure> parse_object_body(const std::string& body) {
  // With exceptions off, bad JSON yields a discarded value instead of throwing. Valid JSON that is
  // an array, string or number is refused as well.
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    FieldErrors errors;
    errors.add("", "Тело запроса должно быть объектом JSON", "json_invalid");
    return std::unexpected(errors.failure());
  }
  return parsed;
}

std::string trim(std::string_view text) {
  // Only these six ASCII characters count as blanks; any other byte, including every byte of a
  // multibyte UTF-8 character, stops the trim.
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool check_max_length(FieldErrors& errors, const std::string& key, const std::string& label,
                      const std::string& value, std::size_t max_chars) {
  // The length is measured with utf8_length, not with the string's byte size.
  if (utf8_length(value) <= max_chars) return true;
  errors.add(key, label + ": не длиннее " + std::to_string(max_chars) + " символов",
             "string_too_long");
  return false;
}

}  // namespace ordavin::server
