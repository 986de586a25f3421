#pragma once

#include <optional>
#include <string>

#include "api_answer.hpp"
#include "router.hpp"

namespace ordavin::server {

struct UploadedFile {
  std::string file_name;  // the final component of the name the client gave
  const std::string* bytes;
};

// Reads the parts of a multipart/form-data request, recording field errors as JSON bodies do.
class UploadForm {
 public:
  UploadForm(const RequestBody& body, FieldErrors& errors) : m_body(body), m_errors(errors) {}

  // Fails with a 422 when the request is not a multipart form at all.
  [[nodiscard]] std::optional<Failure> check_is_form() const;

  // A text field with blanks trimmed, of at most `max_chars` characters.
  std::optional<std::string> text(const std::string& key, const std::string& label,
                                  Presence presence, std::size_t max_chars);
  std::optional<UploadedFile> file(const std::string& key);

  // 413 when the file part is larger than the route's kind allows.
  static std::optional<Failure> check_size(const UploadedFile& file, BodyKind kind);

 private:
  const RequestBody& m_body;
  FieldErrors& m_errors;
};

}  // namespace ordavin::server
