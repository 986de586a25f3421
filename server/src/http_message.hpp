#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rendered_lists.hpp"

namespace ordavin::server {

// Orders header names without regard to case, as HTTP compares them.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

using HeaderFields = std::multimap<std::string, std::string, CaseInsensitiveLess>;

// One request as the routes see it, independent of the HTTP library underneath.
struct HttpRequest {
  std::string method;
  std::string path;                                // percent-decoded, without the query
  std::multimap<std::string, std::string> params;  // the query's fields, decoded
  HeaderFields headers;
  std::string remote_addr;
  std::vector<std::string> matches;  // the route pattern's captures; [0] is the whole path
  std::optional<std::size_t> route;  // the route that takes the request, once found

  [[nodiscard]] bool has_header(const std::string& name) const { return headers.contains(name); }
  // The first value of the header, or "" when it is absent.
  [[nodiscard]] std::string get_header_value(const std::string& name) const;
  [[nodiscard]] bool has_param(const std::string& key) const { return params.contains(key); }
  [[nodiscard]] std::string get_param_value(const std::string& key) const;
  [[nodiscard]] bool is_multipart_form_data() const;
};

// One answer: status, header fields and a body of its own or a shared rendering, which is sent
// without being copied.
struct HttpResponse {
  int status = 200;
  HeaderFields headers;
  std::string body;
  std::shared_ptr<const RenderedJson> shared;
  bool shared_gzip = false;  // send the shared rendering's gzip bytes

  void set_header(const std::string& name, const std::string& value);
  void set_content(std::string text, const std::string& content_type);
  // The bytes of the body to send.
  [[nodiscard]] std::string_view payload() const;
  // True when the answer asks to close the connection after it.
  [[nodiscard]] bool closes_connection() const;
};

// Percent-decodes `text`; with `plus_as_space`, a '+' stands for a blank, as in a query.
std::string decode_url(std::string_view text, bool plus_as_space);

// Splits a request target into its decoded path and query fields.
void parse_target(std::string_view target, HttpRequest& request);

}  // namespace ordavin::server
