/*
 * Splits a multipart/form-data body by hand. The boundary comes from the Content-Type's
 * parameters; the body is then walked delimiter by delimiter. Each part's header block goes to
 * read_part_head, which needs a Content-Disposition with a name, and its content runs up to the
 * CRLF before the next delimiter. Every malformed case gives the same 400 failure; a part past
 * max_form_parts gives 413. Parts are returned in a multimap keyed by field name, so repeated
 * names are all kept.
 */
#include "multipart_form.hpp"

#include <algorithm>
#include <optional>

#include "text/ascii.hpp"

namespace ordavin::server {

namespace {

constexpr std::string_view crlf = "\r\n";

// The value of parameter `key` in a header value such as `form-data; name="a"; filename=b`.
std::optional<std::string> header_parameter(std::string_view value, std::string_view key) {
  // The first item, before any ';', is the disposition or media type and is never matched as a
  // parameter.
  std::size_t at = value.find(';');
  while (at != std::string_view::npos) {
    std::string_view rest = trim_blanks(value.substr(at + 1));
    const std::size_t equals = rest.find('=');
    // A later item with no '=' ends the search, so no parameter is found after it.
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = trim_blanks(rest.substr(0, equals));
    rest = trim_blanks(rest.substr(equals + 1));
    std::string parsed;
    std::size_t consumed = 0;
    // A quoted value runs to the next quote. Example: with `form-data; name="a"; filename=b` and
    // key "filename", "a" is read and skipped, the next ';' makes the value `; filename=b`, and
    // the unquoted branch then returns "b".
    if (!rest.empty() && rest.front() == '"') {
      const std::size_t close = rest.find('"', 1);
      if (close == std::string_view::npos) return std::nullopt;
      parsed = std::string(rest.substr(1, close - 1));
      consumed = close + 1;
    } else {
      // An unquoted value runs to the next ';' or to the end of the text.
      consumed = std::min(rest.find(';'), rest.size());
      parsed = std::string(trim_blanks(rest.substr(0, consumed)));
    }
    if (ascii_iequals(name, key)) return parsed;
    const std::size_t next = rest.find(';', consumed);
    if (next == std::string_view::npos) return std::nullopt;
    value = rest.substr(next);
    at = 0;
  }
  return std::nullopt;
}

Failure malformed() {
  return Failure{.status = 400, .detail = "Тело запроса прочитано не полностью"};
}

// Reads the header fields of one part, up to the blank line that ends them.
std::expected<FormPart, Failure> read_part_head(std::string_view head) {
  FormPart part;
  bool disposition = false;
  while (!head.empty()) {
    // A last line with no CRLF is taken whole. Every line needs a colon; fields other than the two
    // below are ignored, and a repeated one keeps the last value.
    const std::size_t end = std::min(head.find(crlf), head.size());
    const std::string_view line = head.substr(0, end);
    head = end >= head.size() ? std::string_view() : head.substr(end + crlf.size());
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::unexpected(malformed());
    const std::string_view field = trim_blanks(line.substr(0, colon));
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    if (ascii_iequals(field, "Content-Disposition")) {
      const auto name = header_parameter(value, "name");
      if (!name) return std::unexpected(malformed());
      part.name = *name;
      // An absent filename leaves it empty, which is how a text field is told from a file.
      part.filename = header_parameter(value, "filename").value_or("");
      disposition = true;
    } else if (ascii_iequals(field, "Content-Type")) {
      part.content_type = std::string(value);
    }
  }
  if (!disposition) return std::unexpected(malformed());
  return part;
}

}  // namespace

std::expected<FormParts, Failure> parse_multipart_form(std::string_view content_type,
                                                       std::string_view body) {
  const auto boundary = header_parameter(content_type, "boundary");
  if (!boundary || boundary->empty()) return std::unexpected(malformed());
  // Example: boundary "xyz" gives delimiter "--xyz" and separator "\r\n--xyz". The CRLF before
  // each later delimiter belongs to the boundary, not to the content before it.
  const std::string delimiter = "--" + *boundary;
  const std::string separator = std::string(crlf) + delimiter;
  // Anything before the first delimiter, the preamble, is skipped.
  std::size_t at = body.find(delimiter);
  if (at == std::string_view::npos) return std::unexpected(malformed());
  at += delimiter.size();
  FormParts parts;
  while (true) {
    // A delimiter followed by "--" closes the form; anything after it is ignored.
    if (body.substr(at, 2) == "--") return parts;
    if (body.substr(at, 2) != crlf) return std::unexpected(malformed());
    at += crlf.size();
    const std::size_t head_end = body.find("\r\n\r\n", at);
    if (head_end == std::string_view::npos) return std::unexpected(malformed());
    auto part = read_part_head(body.substr(at, head_end - at));
    if (!part) return std::unexpected(part.error());
    const std::size_t content_start = head_end + 4;
    const std::size_t content_end = body.find(separator, content_start);
    if (content_end == std::string_view::npos) return std::unexpected(malformed());
    // Checked once a part has been fully found, so 16 parts pass and a 17th well-formed part gives
    // 413.
    if (parts.size() >= max_form_parts) {
      return std::unexpected(Failure{.status = 413, .detail = "Слишком много полей формы"});
    }
    part->content = std::string(body.substr(content_start, content_end - content_start));
    std::string name = part->name;
    parts.emplace(std::move(name), std::move(*part));
    at = content_end + separator.size();
  }
}

}  // namespace ordavin::server
