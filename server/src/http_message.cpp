/*
 * Gives the request and response types their behaviour. Header names compare without regard to
 * ASCII case, and lookups return an empty string for absent keys. A request target is decoded into
 * a path and a multimap of query fields. A response's payload is its shared rendering when one is
 * set, and its own body otherwise.
 */
#include "http_message.hpp"

#include <algorithm>

#include "text/ascii.hpp"

namespace ordavin::server {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A multimap's find may return any one of several equal keys, and an absent key and an empty value
// both give an empty string.
template <class Map>
std::string first_value(const Map& map, const std::string& key) {
  const auto found = map.find(key);
  return found == map.end() ? std::string() : found->second;
}

}  // namespace

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return std::ranges::lexicographical_compare(
      a, b, [](char x, char y) { return ascii_lower(x) < ascii_lower(y); });
}

std::string HttpRequest::get_header_value(const std::string& name) const {
  return first_value(headers, name);
}

std::string HttpRequest::get_param_value(const std::string& key) const {
  return first_value(params, key);
}

bool HttpRequest::is_multipart_form_data() const {
  constexpr std::string_view form_media_type = "multipart/form-data";
  const std::string type = get_header_value("Content-Type");
  // Only the header side is lowered, because the literal is already lower case.
  // "Multipart/Form-Data; boundary=x" matches as a prefix, and an absent header fails the size
  // check.
  return type.size() >= form_media_type.size() &&
         std::equal(form_media_type.begin(), form_media_type.end(), type.begin(),
                    [](char a, char b) { return a == ascii_lower(b); });
}

void HttpResponse::set_header(const std::string& name, const std::string& value) {
  // Erasing first removes every field of that name in any case, so the header ends with a single
  // value.
  headers.erase(name);
  headers.emplace(name, value);
}

void HttpResponse::set_content(std::string text, const std::string& content_type) {
  body = std::move(text);
  // The shared rendering must be dropped because payload prefers it over body.
  shared.reset();
  set_header("Content-Type", content_type);
}

std::string_view HttpResponse::payload() const {
  if (shared) return shared_gzip ? shared->gzip : shared->text;
  return body;
}

bool HttpResponse::closes_connection() const {
  const auto found = headers.find("Connection");
  if (found == headers.end()) return false;
  return ascii_iequals(found->second, "close");
}

std::string decode_url(std::string_view text, bool plus_as_space) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A '%' is decoded only when it has two following hex digits; otherwise it is kept as is.
    // "a%2Fb" gives "a/b", while "%zz" stays literal. "%2B" yields '+' even in a query.
    if (c == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>((high * 16) + low);
        i += 2;
        continue;
      }
    }
    out += (plus_as_space && c == '+') ? ' ' : c;
  }
  return out;
}

void parse_target(std::string_view target, HttpRequest& request) {
  const std::size_t question = target.find('?');
  request.path = decode_url(target.substr(0, question), false);
  request.params.clear();
  if (question == std::string_view::npos) return;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view field = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // For example, "/x%20y?q=a+b&&flag" gives path "/x y", q = "a b" and flag = "". The empty
    // field is skipped, and repeated keys are all kept.
    if (field.empty()) continue;
    const std::size_t equals = field.find('=');
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1);
    request.params.emplace(decode_url(field.substr(0, equals), true), decode_url(value, true));
  }
}

}  // namespace ordavin::server
