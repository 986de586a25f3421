/*
 * Turns entries of a command's JSON argument record into typed values, or into the error text sent
 * back over the bridge. Each decoder finds its key with find_key, checks the JSON kind and
 * converts. Failures wrap a reason from invalid_type or an "invalid value" message in
 * invalid_args_error, and both kinds of reason show the offending value through describe. Integers
 * go through non_negative_integer, and byte strings through sodium's base64 decoder.
 */
#include "command_args.hpp"

#include <fmt/core.h>
#include <sodium/utils.h>

#include <limits>

namespace ordavin {
namespace {

// Strings longer than this many bytes are reported by size instead of quoted.
constexpr std::size_t quoted_text_limit = 40;

// Describes a JSON value the way a decoder's error message does: its kind and, when short, its
// value.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.dump());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", value.dump());
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      // A 41-byte string appears as "a string of 41 bytes"; a short one is quoted and escaped by
      // dump, as string "abc".
      if (text.size() > quoted_text_limit) return fmt::format("a string of {} bytes", text.size());
      return fmt::format("string {}", value.dump());
    }
    case Json::value_t::array:
      return "a sequence";
    case Json::value_t::object:
      return "a map";
    // Reached for the library's binary and discarded kinds.
    default:
      return "a value";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

const Json* find_key(const Json& record, std::string_view key) {
  // A record that is not an object has no keys, so every lookup in it counts as missing.
  if (!record.is_object()) return nullptr;
  const auto it = record.find(key);
  return it == record.end() ? nullptr : &*it;
}

// The value of an integer (signed or unsigned in the JSON model) that is not negative.
std::optional<std::uint64_t> non_negative_integer(const Json& value) {
  // Unsigned values are returned as stored; a signed value is accepted only at zero or above, so
  // -1 gives nothing.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

constexpr std::string_view expected_id = "a non-negative integer that fits 64 bits";
constexpr std::string_view expected_byte = "an integer 0 to 255";
constexpr std::string_view expected_bytes =
    "a sequence of integers 0 to 255 or their text in base64";

// Standard base64 with its padding, nothing else in the text; nothing when the text is not that.
std::optional<std::vector<std::uint8_t>> from_base64(const std::string& text) {
  // Padded base64 yields at most three bytes for every four characters: "AAE=" gets a three-byte
  // buffer and decodes to the two bytes 0 and 1.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are ignored, and the end check rejects text that has anything after a valid
  // prefix.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace

std::string missing_key_error(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string invalid_args_error(std::string_view command, std::string_view key,
                               std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::expected<std::string, std::string> TextArg::decode(const Json& record,
                                                        std::string_view command) const {
  const Json* value = find_key(record, key);
  if (value == nullptr) return std::unexpected(missing_key_error(command, key));
  if (!value->is_string()) {
    return std::unexpected(invalid_args_error(command, key, invalid_type(*value, "a string")));
  }
  return value->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> TextOrNullArg::decode(
    const Json& record, std::string_view command) const {
  const Json* value = find_key(record, key);
  // An absent key and an explicit null both decode to an empty optional without error.
  if (value == nullptr || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string()) {
    return std::unexpected(
        invalid_args_error(command, key, invalid_type(*value, "a string or null")));
  }
  return value->get<std::string>();
}

std::expected<std::uint64_t, std::string> IdArg::decode(const Json& record,
                                                        std::string_view command) const {
  const Json* value = find_key(record, key);
  if (value == nullptr) return std::unexpected(missing_key_error(command, key));
  // The parser keeps non-negative integers as unsigned and negative ones as signed; a number
  // beyond 64 bits, or any number written with a fraction or exponent, becomes floating point.
  if (const auto id = non_negative_integer(*value)) return *id;
  // Only negative integers reach here and are reported as a wrong value, such as "invalid value:
  // integer `-1`"; floats, strings and other kinds are a wrong type.
  if (value->is_number_integer()) {
    return std::unexpected(invalid_args_error(
        command, key,
        fmt::format("invalid value: {}, expected {}", describe(*value), expected_id)));
  }
  return std::unexpected(invalid_args_error(command, key, invalid_type(*value, expected_id)));
}

std::expected<std::vector<std::uint8_t>, std::string> BytesArg::decode(
    const Json& record, std::string_view command) const {
  const Json* value = find_key(record, key);
  if (value == nullptr) return std::unexpected(missing_key_error(command, key));
  // A long file crosses the window's bridge far faster as one text than as a list of numbers.
  if (value->is_string()) {
    // Any text that is not exact padded base64, unpadded text included, is reported as a wrong
    // value.
    if (auto bytes = from_base64(value->get_ref<const std::string&>())) return std::move(*bytes);
    return std::unexpected(invalid_args_error(
        command, key,
        fmt::format("invalid value: {}, expected {}", describe(*value), expected_bytes)));
  }
  if (!value->is_array()) {
    return std::unexpected(invalid_args_error(command, key, invalid_type(*value, expected_bytes)));
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value->size());
  for (std::size_t index = 0; index < value->size(); ++index) {
    const Json& element = (*value)[index];
    if (const auto byte = non_negative_integer(element);
        byte && *byte <= std::numeric_limits<std::uint8_t>::max()) {
      bytes.push_back(static_cast<std::uint8_t>(*byte));
      continue;
    }
    // is_number_integer also holds for unsigned values, so 256 and -1 are wrong values while 1.5
    // or "a" are wrong types; the message names the first bad index, as "invalid value: integer
    // `256` at index 3".
    const bool wrong_value = element.is_number_integer();
    return std::unexpected(invalid_args_error(
        command, key,
        fmt::format("invalid {}: {} at index {}, expected {}", wrong_value ? "value" : "type",
                    describe(element), index, expected_byte)));
  }
  return bytes;
}

}  // namespace ordavin
