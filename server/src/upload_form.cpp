/*
 * Reads multipart form parts for upload routes. `text` and `file` record problems in the shared
 * FieldErrors and return nothing, so a route can collect every field error before answering.
 * check_is_form and check_size instead return a Failure for the caller to answer with at once.
 */
#include "upload_form.hpp"

#include "file_store.hpp"
#include "text/utf8.hpp"

namespace ordavin::server {

std::optional<Failure> UploadForm::check_is_form() const {
  if (m_body.is_form) return std::nullopt;
  FieldErrors errors;
  errors.add("", "Ожидается форма multipart/form-data", "form_invalid");
  return errors.failure();
}

// Checks run in order: presence, UTF-8 after trimming, emptiness, then length. The first failed
// check records one error and stops.
std::optional<std::string> UploadForm::text(const std::string& key, const std::string& label,
                                            Presence presence, std::size_t max_chars) {
  const auto found = m_body.form.find(key);
  if (found == m_body.form.end()) {
    if (presence == Presence::required) m_errors.add(key, label + ": обязательное поле", "missing");
    return std::nullopt;
  }
  std::string value = trim(found->second.content);
  if (!is_valid_utf8(value)) {
    m_errors.add(key, label + ": текст не в кодировке UTF-8", "string_type");
    return std::nullopt;
  }
  // An empty optional field gives nothing and records no error, the same as an absent one.
  if (value.empty()) {
    if (presence == Presence::required) {
      m_errors.add(key, label + ": не может быть пустым", "string_too_short");
    }
    return std::nullopt;
  }
  if (!check_max_length(m_errors, key, label, value, max_chars)) return std::nullopt;
  return value;
}

std::optional<UploadedFile> UploadForm::file(const std::string& key) {
  const auto found = m_body.form.find(key);
  if (found == m_body.form.end()) {
    m_errors.add(key, "Файл: обязательное поле", "missing");
    return std::nullopt;
  }
  std::string name = client_file_name(found->second.filename);
  if (!is_valid_utf8(name)) {
    m_errors.add(key, "Файл: имя файла не в кодировке UTF-8", "string_type");
    return std::nullopt;
  }
  // `bytes` points into the request body, so it is valid only while that body lives.
  return UploadedFile{.file_name = std::move(name), .bytes = &found->second.content};
}

std::optional<Failure> UploadForm::check_size(const UploadedFile& file, BodyKind kind) {
  if (file.bytes->size() <= max_file_bytes(kind)) return std::nullopt;
  return file_too_large(kind);
}

}  // namespace ordavin::server
