#pragma once

#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "api_answer.hpp"

namespace ordavin::server {

// One part of a multipart/form-data body: a text field or a file.
struct FormPart {
  std::string name;
  std::string filename;  // empty for a text field
  std::string content_type;
  std::string content;
};

using FormParts = std::multimap<std::string, FormPart>;

// Parts of an upload form: the file and a few text fields.
constexpr std::size_t max_form_parts = 16;

// Splits a multipart/form-data body, whose Content-Type is `content_type`, into its parts: 400
// when it is not a well-formed form, 413 when it has more than max_form_parts parts.
std::expected<FormParts, Failure> parse_multipart_form(std::string_view content_type,
                                                       std::string_view body);

}  // namespace ordavin::server
