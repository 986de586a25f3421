#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "api_config.hpp"
#include "api_state.hpp"
#include "command_table.hpp"

namespace ordavin {

// The reply of a JSON call or an upload: any HTTP status, with `ok` true exactly for 2xx.
struct ApiResponse {
  bool ok = false;
  long status = 0;
  std::string body;
};

// {"ok": ..., "status": ..., "body": ...}, keys in that order.
Json to_json(const ApiResponse& response);

// The complete URL for a command's path: a path of at least four characters that begins with
// "http" is taken as it is; otherwise every leading "/" is dropped and the rest follows the
// base address (the built-in one unless a test names another) and one "/".
std::string build_api_url(std::string_view path, std::string_view base_url = API_BASE_URL);

// Whether `method` is a valid HTTP method token (one or more token characters).
bool is_method_token(std::string_view method);

// "Сеть недоступна: {error}" and "Не удалось прочитать ответ: {error}".
std::string network_unavailable_error(std::string_view error);
std::string read_failed_error(std::string_view error);

// Performs one JSON call to the accounting server with a client of its own, no time-out and no
// retry. The session's bearer token is attached only when the URL is on the base address's
// scheme, host and port, never to another host named by an absolute path.
std::expected<ApiResponse, std::string> api_request(
    const ApiState& state, std::string_view method, std::string_view path,
    const std::optional<std::string>& body, const std::optional<std::string>& idempotency_key,
    std::string_view base_url = API_BASE_URL);

// Ends the stored session on the server (POST auth/logout with its token) and forgets the token,
// when there is one. Best effort within `limit`: the program is closing either way, and a token
// the server never hears about lapses on its own.
void end_session(ApiState& state, std::chrono::milliseconds limit,
                 std::string_view base_url = API_BASE_URL);

// Registers `api_request` and `set_api_token`.
void register_transport_commands(CommandTable& table, ApiState& state);

}  // namespace ordavin
