#pragma once

#include <httplib.h>

#include <optional>
#include <string>

#include "api_answer.hpp"

namespace ordavin::server {

// The largest file a client may upload.
constexpr std::size_t kMaxUploadBytes = 20 * 1024 * 1024;

struct UploadedFile {
  std::string file_name;  // the final component of the name the client gave
  const std::string* bytes;
};

// Reads the parts of a multipart/form-data request, recording field errors as JSON bodies do.
class UploadForm {
 public:
  UploadForm(const httplib::Request& request, FieldErrors& errors)
      : m_request(request), m_errors(errors) {}

  // Fails with a 422 when the request is not a multipart form at all.
  std::optional<Failure> check_is_form() const;

  std::optional<std::string> text(const std::string& key, const std::string& label,
                                  Presence presence);
  std::optional<UploadedFile> file(const std::string& key);

  // 413 when the file part is larger than kMaxUploadBytes.
  static std::optional<Failure> check_size(const UploadedFile& file);

 private:
  const httplib::Request& m_request;
  FieldErrors& m_errors;
};

bool is_valid_utf8(std::string_view text);

}  // namespace ordavin::server
