/*
 * Tests the argument decoders, each of which reads one named key from a command's JSON record.
 * IdArg takes unsigned 64-bit integers, BytesArg takes byte lists or base64, TextArg takes
 * strings, and TextOrNullArg takes strings that may also be null or absent. Each decode returns
 * either the value or an error text naming the key and the command, worded as "invalid type" or
 * "invalid value", or else a missing-key message. expect_decoding runs every parameterised case.
 * decode_args is checked to combine several decoders and to report the first failure in argument
 * order.
 */
#include "command_args.hpp"

#include <gtest/gtest.h>

namespace ordavin {
namespace {

struct DecodeCase {
  std::string record;          // the argument record as JSON text
  std::string expected_error;  // empty: decoding succeeds
};

// Gives gtest a readable label for each parameter in its failure output.
std::ostream& operator<<(std::ostream& out, const DecodeCase& c) {
  return out << c.record;
}

// Decodes the case's record with `arg` as `command` would and checks the outcome the case
// expects; a value decoded against expectation is printed when it can be.
template <typename Arg>
void expect_decoding(const Arg& arg, const char* command, const DecodeCase& c) {
  const auto value = arg.decode(Json::parse(c.record), command);
  // An empty expected error means the case must decode; the decoded value itself is not compared
  // here.
  if (c.expected_error.empty()) {
    ASSERT_TRUE(value.has_value()) << value.error();
  } else if constexpr (requires(std::ostream & out) { out << *value; }) {
    ASSERT_FALSE(value.has_value()) << *value;
    EXPECT_EQ(value.error(), c.expected_error);
  } else {
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error(), c.expected_error);
  }
}

class IdDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(IdDecoding, AcceptsOnlyNonNegativeIntegersThatFitSixtyFourBits) {
  expect_decoding(IdArg{"batchId"}, "api_download_document", GetParam());
}

// Bounds trace: 0 and 2^64 - 1 pass, and -1 is an invalid value. 18446744073709551616 is parsed as
// floating point and so is reported as an invalid type. A numeric string is not converted, and the
// key must match in case.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdDecoding,
    ::testing::Values(
        DecodeCase{R"({"batchId": 0})", ""}, DecodeCase{R"({"batchId": 17})", ""},
        DecodeCase{R"({"batchId": 18446744073709551615})", ""},
        DecodeCase{R"({"batchId": -1})",
                   "invalid args `batchId` for command `api_download_document`: invalid value: "
                   "integer `-1`, expected a non-negative integer that fits 64 bits"},
        DecodeCase{R"({"batchId": 3.5})",
                   "invalid args `batchId` for command `api_download_document`: invalid type: "
                   "floating point `3.5`, expected a non-negative integer that fits 64 bits"},
        DecodeCase{R"({"batchId": 18446744073709551616})",
                   "invalid args `batchId` for command `api_download_document`: invalid type: "
                   "floating point `1.8446744073709552e+19`, expected a non-negative integer "
                   "that fits 64 bits"},
        DecodeCase{R"({"batchId": "7"})",
                   "invalid args `batchId` for command `api_download_document`: invalid type: "
                   "string \"7\", expected a non-negative integer that fits 64 bits"},
        DecodeCase{R"({"batchId": null})",
                   "invalid args `batchId` for command `api_download_document`: invalid type: "
                   "null, expected a non-negative integer that fits 64 bits"},
        DecodeCase{R"({"batchid": 3})",
                   "command api_download_document missing required key batchId"},
        DecodeCase{R"({})", "command api_download_document missing required key batchId"}));

class BytesDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BytesDecoding, AcceptsOnlyArraysOfIntegersZeroTo255OrTheirBase64) {
  expect_decoding(BytesArg{"bytes"}, "export_file_bytes", GetParam());
}

// Element errors give the index of the first bad element. A base64 string is accepted, an empty
// one included. A three-character string, inner whitespace and the underscore of the URL-safe
// alphabet are all refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, BytesDecoding,
    ::testing::Values(
        DecodeCase{R"({"bytes": []})", ""}, DecodeCase{R"({"bytes": [0, 128, 255]})", ""},
        DecodeCase{R"({"bytes": [1, 256]})",
                   "invalid args `bytes` for command `export_file_bytes`: invalid value: integer "
                   "`256` at index 1, expected an integer 0 to 255"},
        DecodeCase{R"({"bytes": [-1]})",
                   "invalid args `bytes` for command `export_file_bytes`: invalid value: integer "
                   "`-1` at index 0, expected an integer 0 to 255"},
        DecodeCase{R"({"bytes": [1.5]})",
                   "invalid args `bytes` for command `export_file_bytes`: invalid type: floating "
                   "point `1.5` at index 0, expected an integer 0 to 255"},
        DecodeCase{R"({"bytes": ["a"]})",
                   "invalid args `bytes` for command `export_file_bytes`: invalid type: string "
                   "\"a\" at index 0, expected an integer 0 to 255"},
        DecodeCase{R"({"bytes": "AAEC"})", ""}, DecodeCase{R"({"bytes": ""})", ""},
        DecodeCase{R"({"bytes": "AAE"})",
                   "invalid args `bytes` for command `export_file_bytes`: invalid value: string "
                   "\"AAE\", expected a sequence of integers 0 to 255 or their text in base64"},
        DecodeCase{R"({"bytes": "AA EC"})",
                   "invalid args `bytes` for command `export_file_bytes`: invalid value: string "
                   "\"AA EC\", expected a sequence of integers 0 to 255 or their text in base64"},
        DecodeCase{R"({"bytes": "AA_C"})",
                   "invalid args `bytes` for command `export_file_bytes`: invalid value: string "
                   "\"AA_C\", expected a sequence of integers 0 to 255 or their text in base64"},
        DecodeCase{R"({"bytes": null})",
                   "invalid args `bytes` for command `export_file_bytes`: invalid type: null, "
                   "expected a sequence of integers 0 to 255 or their text in base64"},
        DecodeCase{R"({"filename": "a"})",
                   "command export_file_bytes missing required key bytes"}));

// The same bytes as a list and as base64 (with one and two padding characters).
TEST(BytesDecoding, KeepsEveryByteInOrder) {
  // Eight base64 characters carry six bytes, and each trailing '=' drops one, so "==" leaves four
  // bytes and "=" leaves five.
  for (const auto& [record, expected] :
       {std::pair{R"({"bytes": [0, 1, 254, 255]})", std::vector<std::uint8_t>{0, 1, 254, 255}},
        std::pair{R"({"bytes": "AAH+/w=="})", std::vector<std::uint8_t>{0, 1, 254, 255}},
        std::pair{R"({"bytes": "AAH+/xA="})", std::vector<std::uint8_t>{0, 1, 254, 255, 16}}}) {
    // The command name is arbitrary here, since only successful decoding is checked.
    const auto value = BytesArg{"bytes"}.decode(Json::parse(record), "c");
    ASSERT_TRUE(value.has_value()) << record;
    EXPECT_EQ(*value, expected) << record;
  }
}

class TextDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextDecoding, AcceptsOnlyStrings) {
  expect_decoding(TextArg{"path"}, "api_request", GetParam());
}

// Keys other than the named one are ignored, and every non-string value, null included, is an
// invalid type.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextDecoding,
    ::testing::Values(
        DecodeCase{R"({"path": ""})", ""}, DecodeCase{R"({"path": "core/health", "x": 1})", ""},
        DecodeCase{R"({"path": null})",
                   "invalid args `path` for command `api_request`: invalid type: null, expected "
                   "a string"},
        DecodeCase{R"({"path": 5})",
                   "invalid args `path` for command `api_request`: invalid type: integer `5`, "
                   "expected a string"},
        DecodeCase{R"({"path": ["a"]})",
                   "invalid args `path` for command `api_request`: invalid type: a sequence, "
                   "expected a string"},
        DecodeCase{R"({"Path": "a"})", "command api_request missing required key path"}));

class TextOrNullDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextOrNullDecoding, AcceptsStringsNullAndAbsence) {
  expect_decoding(TextOrNullArg{"body"}, "api_request", GetParam());
}

// Null and a missing key both succeed, while any other non-string type is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextOrNullDecoding,
    ::testing::Values(DecodeCase{R"({"body": "{}"})", ""}, DecodeCase{R"({"body": null})", ""},
                      DecodeCase{R"({})", ""},
                      DecodeCase{R"({"body": false})",
                                 "invalid args `body` for command `api_request`: invalid type: "
                                 "boolean `false`, expected a string or null"},
                      DecodeCase{R"({"body": {"a": 1}})",
                                 "invalid args `body` for command `api_request`: invalid type: a "
                                 "map, expected a string or null"}));

TEST(TextOrNullDecoding, TellsNullFromEmptyText) {
  const auto null_value = TextOrNullArg{"body"}.decode(Json::parse(R"({"body": null})"), "c");
  const auto empty_value = TextOrNullArg{"body"}.decode(Json::parse(R"({"body": ""})"), "c");
  ASSERT_TRUE(null_value && empty_value);
  // Null decodes to an empty optional, and empty text to an engaged one holding "". value_or shows
  // the difference by not returning the placeholder.
  EXPECT_FALSE(null_value->has_value());
  EXPECT_EQ(empty_value->value_or("absent"), "");
}

TEST(DecodeArgs, ReportsTheFirstBadKeyInArgumentOrder) {
  // Both ids are bad and docId comes first in the text, yet the error names batchId, because
  // decoders run in the order they are passed. The absent fileName is not an error.
  const auto record = Json::parse(R"({"docId": -2, "batchId": 1.5})");
  const auto decoded = decode_args(record, "api_download_document", IdArg{"batchId"},
                                   IdArg{"docId"}, TextOrNullArg{"fileName"});
  ASSERT_FALSE(decoded.has_value());
  EXPECT_TRUE(decoded.error().starts_with("invalid args `batchId`")) << decoded.error();
}

TEST(DecodeArgs, YieldsEveryValueWhenAllDecode) {
  const auto record = Json::parse(R"({"batchId": 4, "docId": 9, "fileName": null})");
  const auto decoded = decode_args(record, "api_download_document", IdArg{"batchId"},
                                   IdArg{"docId"}, TextOrNullArg{"fileName"});
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  // The tuple follows the decoder order: batchId, then docId, then the optional fileName.
  EXPECT_EQ(std::get<0>(*decoded), 4U);
  EXPECT_EQ(std::get<1>(*decoded), 9U);
  EXPECT_FALSE(std::get<2>(*decoded).has_value());
}

}  // namespace
}  // namespace ordavin
