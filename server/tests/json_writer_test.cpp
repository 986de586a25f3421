/*
 * Unit tests for JsonWriter, a chained writer whose begin/end, key and value calls append JSON
 * text that take returns. They check that commas fall only between siblings and that an empty
 * optional becomes null. They check that any text, NUL and control bytes included, is escaped so
 * that nlohmann::json parses back the same string. They also check how doubles and integers are
 * spelled.
 */
#include "json_writer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace ordavin::server {
namespace {

TEST(JsonWriter, WritesNestedValuesWithCommasInPlace) {
  JsonWriter out;
  out.begin_array()
      .begin_object()
      .key("id")
      .value(std::int64_t{7})
      .key("tags")
      .begin_array()
      .value("a")
      .value("b")
      .end_array()
      .key("none")
      .value(std::optional<std::string>())
      .key("ok")
      .value(true)
      .end_object()
      .begin_object()
      .end_object()
      .end_array();
  EXPECT_EQ(out.take(), R"([{"id":7,"tags":["a","b"],"none":null,"ok":true},{}])");
}

TEST(JsonWriter, EscapesTextSoThatAParserReadsItBack) {
  const std::string cases[] = {"plain",
                               "quote \" and \\ backslash",
                               "line\nbreak\ttab",
                               std::string("nul\0byte", 8),
                               "Акт №5 «ООО»",
                               "\x1f\x7f"};
  for (const auto& text : cases) {
    JsonWriter out;
    out.value(text);
    const std::string written = out.take();
    // With exceptions off, a parse error gives a discarded value instead of throwing.
    const auto parsed = nlohmann::json::parse(written, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << written;
    EXPECT_EQ(parsed.get<std::string>(), text) << written;
  }
}

TEST(JsonWriter, NumbersKeepTheirKind) {
  const struct {
    double number;
    const char* text;
  } cases[] = {{.number = 0.0, .text = "0.0"},
               {.number = 1.0, .text = "1.0"},
               {.number = 0.75, .text = "0.75"},
               {.number = 0.1, .text = "0.1"},
               {.number = 1e21, .text = "1e+21"},
               {.number = 2.0 - (0.15 * 13), .text = "0.050000000000000044"}};
  for (const auto& c : cases) {
    JsonWriter out;
    out.value(c.number);
    EXPECT_EQ(out.take(), c.text) << c.number;
  }
  JsonWriter out;
  // An int64 is written without a fraction. NaN, which JSON cannot spell, becomes null.
  out.begin_array().value(std::int64_t{-42}).value(std::nan("")).end_array();
  EXPECT_EQ(out.take(), "[-42,null]");
}

}  // namespace
}  // namespace ordavin::server
