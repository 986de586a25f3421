#include "upload_form.hpp"

#include "file_store.hpp"

namespace ordavin::server {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

std::optional<Failure> UploadForm::check_is_form() const {
  if (m_body.is_form) return std::nullopt;
  FieldErrors errors;
  errors.add("", "Ожидается форма multipart/form-data", "form_invalid");
  return errors.failure();
}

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
  return UploadedFile{std::move(name), &found->second.content};
}

std::optional<Failure> UploadForm::check_size(const UploadedFile& file) {
  if (file.bytes->size() <= kMaxUploadBytes) return std::nullopt;
  return Failure{413, "Файл больше 20 МБ"};
}

}  // namespace ordavin::server
