#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "rendered_lists.hpp"

namespace ordavin::server {

using nlohmann::json;

// A stored file sent back as the body of a download.
struct FileBody {
  std::string bytes;
  std::string file_name;
};

// JSON text written already (see JsonWriter).
struct RawJson {
  std::string text;
};

// What a handler answers on success: a JSON body, as a value or as written text, a rendering
// shared with other answers, or a file.
struct Answer {
  Answer(int status, std::shared_ptr<const RenderedJson> shared)
      : status(status), shared(std::move(shared)) {}
  Answer(int status, json body) : status(status), body(std::move(body)) {}
  Answer(int status, RawJson text) : status(status), raw(std::move(text.text)) {}
  Answer(int status, FileBody file) : status(status), file(std::move(file)) {}

  int status;
  json body = json::object();
  std::optional<std::string> raw;
  std::shared_ptr<const RenderedJson> shared;
  std::optional<FileBody> file;
};

// What a handler answers on failure: the status and the `detail` of the JSON error body, a
// text or, for 422, a list of records with `loc`, `msg` and `type`.
struct Failure {
  int status;
  json detail;
  // Seconds after which the client may try again (the Retry-After header); 0: none.
  std::int64_t retry_after_seconds = 0;
};

using Outcome = std::expected<Answer, Failure>;

inline std::unexpected<Failure> fail(int status, std::string text) {
  return std::unexpected(Failure{.status = status, .detail = std::move(text)});
}

// One invalid field: `field` names the body key (empty for the body as a whole).
json field_error(const std::string& field, const std::string& msg, const std::string& type);

// Field errors of one request, gathered so that a client learns every problem at once.
class FieldErrors {
 public:
  void add(const std::string& field, const std::string& msg, const std::string& type) {
    m_list.push_back(field_error(field, msg, type));
  }
  [[nodiscard]] bool empty() const { return m_list.empty(); }
  [[nodiscard]] Failure failure() const { return Failure{.status = 422, .detail = m_list}; }

 private:
  json m_list = json::array();
};

inline std::unexpected<Failure> fail_field(const std::string& field, const std::string& msg,
                                           const std::string& type = "value_error") {
  FieldErrors errors;
  errors.add(field, msg, type);
  return std::unexpected(errors.failure());
}

enum class Presence : std::uint8_t { required, optional };

// Typed reads of the fields of a JSON object body. Each read that fails records a field error
// whose message starts with the field's label, and yields nothing. An optional field that is
// absent or null yields nothing without an error.
class JsonFields {
 public:
  JsonFields(const json& object, FieldErrors& errors) : m_object(object), m_errors(errors) {}

  std::optional<std::string> text(const std::string& key, const std::string& label,
                                  Presence presence);
  std::optional<double> number(const std::string& key, const std::string& label, Presence presence);
  std::optional<std::int64_t> integer(const std::string& key, const std::string& label,
                                      Presence presence);
  // A text field with blanks trimmed, of at most `max_chars` characters. A required one must not be
  // empty; an optional empty one yields nothing.
  std::optional<std::string> trimmed_text(const std::string& key, const std::string& label,
                                          Presence presence, std::size_t max_chars);

 private:
  const json* find(const std::string& key, const std::string& label, Presence presence);

  const json& m_object;
  FieldErrors& m_errors;
};

// The request body as a JSON object, or a 422 that says it is not one.
std::expected<json, Failure> parse_object_body(const std::string& body);

// Leading and trailing white space (ASCII) removed.
std::string trim(std::string_view text);

// Records a field error when `value` is longer than `max_chars` characters; false then.
bool check_max_length(FieldErrors& errors, const std::string& key, const std::string& label,
                      const std::string& value, std::size_t max_chars);

}  // namespace ordavin::server
