#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordavin {

// Ordered, so that records are serialised with their keys in the order they were written.
using Json = nlohmann::ordered_json;

// "command {name} missing required key {key}"
std::string missing_key_error(std::string_view command, std::string_view key);
// "invalid args `{key}` for command `{name}`: {reason}"
std::string invalid_args_error(std::string_view command, std::string_view key,
                               std::string_view reason);

// Argument decoders, one per wire type. Each names its key; `decode` looks the key up in the
// argument record (exact, case-sensitive) and yields the value or the bridge's error text.

// A JSON string.
struct TextArg {
  using value_type = std::string;
  std::string_view key;
  [[nodiscard]] std::expected<value_type, std::string> decode(const Json& record,
                                                              std::string_view command) const;
};

// A JSON string, or null (or no key at all) for "none".
struct TextOrNullArg {
  using value_type = std::optional<std::string>;
  std::string_view key;
  [[nodiscard]] std::expected<value_type, std::string> decode(const Json& record,
                                                              std::string_view command) const;
};

// A JSON number holding a non-negative integer that fits 64 bits unsigned.
struct IdArg {
  using value_type = std::uint64_t;
  std::string_view key;
  [[nodiscard]] std::expected<value_type, std::string> decode(const Json& record,
                                                              std::string_view command) const;
};

// A JSON array of integers 0 to 255, or a JSON string holding the bytes in standard base64.
struct BytesArg {
  using value_type = std::vector<std::uint8_t>;
  std::string_view key;
  [[nodiscard]] std::expected<value_type, std::string> decode(const Json& record,
                                                              std::string_view command) const;
};

// Decodes every argument in the given order and stops at the first failure, so the error names
// the first bad key of the command's argument list.
template <class... Specs>
std::expected<std::tuple<typename Specs::value_type...>, std::string> decode_args(
    const Json& record, std::string_view command, const Specs&... specs) {
  std::optional<std::string> error;
  [[maybe_unused]] auto one = [&]<class Spec>(const Spec& spec) -> typename Spec::value_type {
    if (error) return {};
    auto value = spec.decode(record, command);
    if (!value) {
      error = std::move(value.error());
      return {};
    }
    return std::move(*value);
  };
  // A braced initialiser evaluates its elements left to right.
  std::tuple<typename Specs::value_type...> values{one(specs)...};
  if (error) return std::unexpected(std::move(*error));
  return values;
}

}  // namespace ordavin
