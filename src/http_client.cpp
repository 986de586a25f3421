/*
 * Wraps libcurl for single requests: a once-per-process set-up, owning handles for easy handles,
 * URLs and header lists, and perform_request, whose callbacks gather the body and mark the end of
 * each response head. That mark, together with the status, decides whether a failure is reported
 * as before the head or while reading the body.
 */
#include "http_client.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "text/ascii.hpp"

namespace ordavin {
namespace {

struct ResponseSink {
  std::string body;
  bool head_complete = false;
};

// Returning the full byte count tells libcurl that everything was taken; any other count would
// abort the transfer.
size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<ResponseSink*>(user);
  sink->body.append(data, size * count);
  return size * count;
}

// The head is complete at the blank line that ends the final (non-1xx) header block.
size_t watch_head(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<ResponseSink*>(user);
  const std::string_view line(data, size * count);
  // Every header block ends in a blank line, including a 1xx or redirect block, so this flag alone
  // does not prove that the final head arrived; perform_request also checks the status.
  if (line == "\r\n" || line == "\n") sink->head_complete = true;
  return size * count;
}

struct UrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, UrlDeleter>;

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags) {
  char* value = nullptr;
  // libcurl allocates the returned text, so it is copied and then released with curl_free.
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

std::optional<Origin> origin_of(std::string_view text) {
  const CurlUrl url(curl_url());
  if (!url) return std::nullopt;
  const std::string copy(text);
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto scheme = url_part(url.get(), CURLUPART_SCHEME, 0);
  auto host = url_part(url.get(), CURLUPART_HOST, 0);
  auto port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Origin{.scheme = ascii_lower(*scheme), .host = ascii_lower(*host), .port = *port};
}

}  // namespace

void ensure_curl_initialized() {
  static std::once_flag once;
  // If initialisation throws, call_once leaves the flag unset, and the next call tries again.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("libcurl could not be initialised");
    }
  });
}

CurlEasy make_curl_easy() {
  ensure_curl_initialized();
  return CurlEasy(curl_easy_init());
}

CurlHeaders::CurlHeaders(CurlHeaders&& other) noexcept
    : m_list(std::exchange(other.m_list, nullptr)) {}

CurlHeaders& CurlHeaders::operator=(CurlHeaders&& other) noexcept {
  if (this != &other) {
    curl_slist_free_all(m_list);
    m_list = std::exchange(other.m_list, nullptr);
  }
  return *this;
}

CurlHeaders::~CurlHeaders() {
  curl_slist_free_all(m_list);
}

bool CurlHeaders::add(std::string_view name, std::string_view value) {
  std::string line;
  line.reserve(name.size() + 2 + value.size());
  line.append(name).append(": ").append(value);
  // curl_slist_append copies the line. On failure it returns null and leaves the old list intact,
  // so m_list is replaced only on success.
  curl_slist* appended = curl_slist_append(m_list, line.c_str());
  if (appended == nullptr) return false;
  m_list = appended;
  return true;
}

bool CurlHeaders::suppress(std::string_view name) {
  const std::string line = std::string(name) + ":";
  curl_slist* appended = curl_slist_append(m_list, line.c_str());
  if (appended == nullptr) return false;
  m_list = appended;
  return true;
}

std::expected<HttpReply, HttpFailure> perform_request(CURL* easy) {
  ResponseSink sink;
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer.data());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &watch_head);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink);
  // Worker threads must not receive signals from name resolution.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);

  const CURLcode code = curl_easy_perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    // libcurl's detailed text is preferred; the generic text for the code serves only when the
    // buffer stayed empty.
    std::string message = error_buffer[0] != '\0' ? std::string(error_buffer.data())
                                                  : std::string(curl_easy_strerror(code));
    // Example: a 100 Continue head sets head_complete, but status 100 keeps the failure at
    // before_head; a connection dropped after a 200 head gives reading_body with status 200.
    const auto stage = sink.head_complete && status >= 200 ? HttpFailure::Stage::reading_body
                                                           : HttpFailure::Stage::before_head;
    return std::unexpected(
        HttpFailure{.stage = stage,
                    .message = std::move(message),
                    .status = stage == HttpFailure::Stage::reading_body ? status : 0});
  }
  HttpReply reply{.status = status, .content_type = {}, .body = std::move(sink.body)};
  const char* content_type = nullptr;
  // The content-type pointer belongs to the handle, so it is copied into the reply.
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK &&
      content_type != nullptr) {
    reply.content_type = content_type;
  }
  return reply;
}

bool same_origin(std::string_view url, std::string_view other) {
  const auto first = origin_of(url);
  const auto second = origin_of(other);
  return first && second && *first == *second;
}

}  // namespace ordavin
