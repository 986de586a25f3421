/*
 * Wraps libsodium for the server's secrets: Argon2id password hashes, random session tokens kept
 * only as SHA-256 hex digests, and random hex names for stored files. init_crypto must succeed
 * before any other function here runs.
 */
#include "credentials.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace ordavin::server {

namespace {

std::string to_hex(const unsigned char* data, std::size_t size) {
  // sodium_bin2hex writes two hex characters per byte plus a terminating NUL, which pop_back
  // drops: a 32-byte digest gives 64 characters and 16 random bytes give 32.
  std::string hex((size * 2) + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), data, size);
  hex.pop_back();
  return hex;
}

}  // namespace

std::expected<void, std::string> init_crypto() {
  // sodium_init returns 1 when libsodium is already initialised, so only a negative result counts
  // as failure.
  if (sodium_init() < 0) return std::unexpected("libsodium could not be initialised");
  return {};
}

std::string hash_password(std::string_view password) {
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  // The encoded hash ends at a NUL, and the returned string takes the characters before it.
  return out.data();
}

bool verify_password(const std::string& encoded_hash, std::string_view password) {
  return crypto_pwhash_str_verify(encoded_hash.c_str(), password.data(), password.size()) == 0;
}

std::string new_session_token() {
  std::array<unsigned char, 32> raw{};
  randombytes_buf(raw.data(), raw.size());
  const std::size_t length =
      sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string token(length, '\0');
  sodium_bin2base64(token.data(), token.size(), raw.data(), raw.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The encoded length counts a terminating NUL: 32 bytes give 43 characters plus the NUL, which
  // the resize removes.
  token.resize(length - 1);
  return token;
}

std::string token_digest(std::string_view token) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()),
                     token.size());
  return to_hex(digest.data(), digest.size());
}

std::string random_file_name() {
  std::array<unsigned char, 16> raw{};
  randombytes_buf(raw.data(), raw.size());
  return to_hex(raw.data(), raw.size());
}

}  // namespace ordavin::server
