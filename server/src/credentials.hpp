#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace ordavin::server {

// Initialises libsodium; call once before any other function here.
std::expected<void, std::string> init_crypto();

// An Argon2id hash in the encoded form that carries its own salt and cost parameters.
std::string hash_password(std::string_view password);
bool verify_password(const std::string& encoded_hash, std::string_view password);

// A new session token: 256 random bits as URL-safe Base64 without padding.
std::string new_session_token();

// The form in which a token is stored: SHA-256 as lower-case hex. A stolen database then
// holds no usable token.
std::string token_digest(std::string_view token);

// A random name for a stored file: 128 random bits as hex.
std::string random_file_name();

}  // namespace ordavin::server
