#include "transport.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "body_text.hpp"
#include "http_client.hpp"

namespace ordavin {
namespace {

bool is_token_char(char c) {
  static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
         extra.find(c) != std::string_view::npos;
}

// Chooses how libcurl sends the method, exactly as given: a HEAD waits for no body, every other
// method is sent as a custom request line.
void set_method(CURL* easy, const std::string& method) {
  if (method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
}

}  // namespace

Json to_json(const ApiResponse& response) {
  Json record = Json::object();
  record["ok"] = response.ok;
  record["status"] = response.status;
  record["body"] = response.body;
  return record;
}

std::string build_api_url(std::string_view path, std::string_view base_url) {
  if (path.size() >= 4 && path.starts_with("http")) return std::string(path);
  const auto first = path.find_first_not_of('/');
  const std::string_view rest = first == std::string_view::npos ? "" : path.substr(first);
  return fmt::format("{}/{}", base_url, rest);
}

bool is_method_token(std::string_view method) {
  return !method.empty() && std::ranges::all_of(method, is_token_char);
}

std::string network_unavailable_error(std::string_view error) {
  return fmt::format("Сеть недоступна: {}", error);
}

std::string read_failed_error(std::string_view error) {
  return fmt::format("Не удалось прочитать ответ: {}", error);
}

namespace {

// One JSON call; `limit` bounds the whole exchange when given.
std::expected<ApiResponse, std::string> call_api(const ApiState& state, std::string_view method,
                                                 std::string_view path,
                                                 const std::optional<std::string>& body,
                                                 const std::optional<std::string>& idempotency_key,
                                                 std::string_view base_url,
                                                 std::optional<std::chrono::milliseconds> limit) {
  if (!is_method_token(method)) {
    return std::unexpected(fmt::format("Unsupported HTTP method: {}", method));
  }
  const std::string url = build_api_url(path, base_url);
  const std::string method_text(method);

  const CurlEasy easy = make_curl_easy();
  if (!easy) return std::unexpected(network_unavailable_error("cannot create an HTTP client"));
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  set_method(easy.get(), method_text);

  CurlHeaders headers;
  headers.add("Accept", "application/json");
  // The token is copied under the lock, so a token cleared meanwhile does not affect this call;
  // it goes only to the built-in server, never to another host named by an absolute path.
  if (auto token = state.token(); token && same_origin(url, base_url)) {
    headers.add("Authorization", fmt::format("Bearer {}", *token));
  }
  if (idempotency_key && !idempotency_key->empty()) {
    headers.add("Idempotency-Key", *idempotency_key);
  }
  if (body) {
    headers.add("Content-Type", "application/json");
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body->data());
  }
  // Long lists come compressed when asked for; libcurl names the codings it can decode and
  // decodes the answer, so the page gets the same text.
  curl_easy_setopt(easy.get(), CURLOPT_ACCEPT_ENCODING, "");
  // libcurl would otherwise hold back a larger body until the server answers "100 Continue".
  headers.suppress("Expect");
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  if (limit) curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(limit->count()));

  auto reply = perform_request(easy.get());
  if (!reply) {
    return std::unexpected(reply.error().stage == HttpFailure::Stage::reading_body
                               ? read_failed_error(reply.error().message)
                               : network_unavailable_error(reply.error().message));
  }
  return ApiResponse{.ok = reply->status >= 200 && reply->status <= 299,
                     .status = reply->status,
                     .body = decode_body_text(reply->body, reply->content_type)};
}

}  // namespace

std::expected<ApiResponse, std::string> api_request(
    const ApiState& state, std::string_view method, std::string_view path,
    const std::optional<std::string>& body, const std::optional<std::string>& idempotency_key,
    std::string_view base_url) {
  return call_api(state, method, path, body, idempotency_key, base_url, std::nullopt);
}

void end_session(ApiState& state, std::chrono::milliseconds limit, std::string_view base_url) {
  if (!state.token()) return;
  // The outcome does not matter: the token is forgotten either way.
  (void)call_api(state, "POST", "auth/logout", std::nullopt, std::nullopt, base_url, limit);
  state.set_token(std::nullopt);
}

void register_transport_commands(CommandTable& table, ApiState& state) {
  table.add(
      "api_request", RunsOn::task,
      [&state](const std::string& method, const std::string& path,
               const std::optional<std::string>& body,
               const std::optional<std::string>& key) -> CommandResult {
        auto response = api_request(state, method, path, body, key);
        if (!response) return std::unexpected(std::move(response.error()));
        return to_json(*response);
      },
      TextArg{"method"}, TextArg{"path"}, TextOrNullArg{"body"}, TextOrNullArg{"idempotencyKey"});
  table.add(
      "set_api_token", RunsOn::main_thread,
      [&state](std::optional<std::string> token) -> CommandResult {
        state.set_token(std::move(token));
        return Json();
      },
      TextOrNullArg{"token"});
}

}  // namespace ordavin
