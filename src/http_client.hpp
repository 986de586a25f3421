#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace ordavin {

// Initialises libcurl once per process, before any handle is made on any thread.
void ensure_curl_initialized();

struct CurlEasyDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
// One HTTP client, made for a single request: no connection is shared between commands.
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
CurlEasy make_curl_easy();

// An owned list of request headers.
class CurlHeaders {
 public:
  CurlHeaders() = default;
  CurlHeaders(const CurlHeaders&) = delete;
  CurlHeaders& operator=(const CurlHeaders&) = delete;
  CurlHeaders(CurlHeaders&& other) noexcept;
  CurlHeaders& operator=(CurlHeaders&& other) noexcept;
  ~CurlHeaders();

  // Adds "Name: value". Returns false when out of memory.
  bool add(std::string_view name, std::string_view value);
  // Suppresses a header libcurl would add on its own ("Name:" with nothing after the colon).
  bool suppress(std::string_view name);
  [[nodiscard]] curl_slist* get() const { return m_list; }

 private:
  curl_slist* m_list = nullptr;
};

// What the server answered: the status, the declared content type and the raw body bytes.
struct HttpReply {
  long status = 0;
  std::string content_type;
  std::string body;
};

// Where a request failed: before the response head arrived (nothing could be sent or nothing
// came back), or while its body was being read; in the latter case with the head's status.
struct HttpFailure {
  enum class Stage : std::uint8_t { before_head, reading_body } stage = Stage::before_head;
  std::string message;
  long status = 0;
};

// Sends the request prepared on `easy` and collects the reply. The caller sets method, URL,
// headers and body; no time-out and no retry are added.
std::expected<HttpReply, HttpFailure> perform_request(CURL* easy);

// Whether two URLs name the same scheme, host and port (default ports filled in); false when
// either is no valid URL. Decides whether a request may carry the session's bearer token.
bool same_origin(std::string_view url, std::string_view other);

}  // namespace ordavin
