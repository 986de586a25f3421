#include "body_text.hpp"

#include <gtest/gtest.h>

namespace ordavin {
namespace {

struct Utf8Case {
  std::string input;
  std::string expected;
};

std::ostream& operator<<(std::ostream& out, const Utf8Case& c) {
  for (const unsigned char byte : c.input) out << std::hex << static_cast<int>(byte) << ' ';
  return out;
}

const std::string fffd = "\xEF\xBF\xBD";

class ValidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ValidUtf8, ReplacesEachBrokenSequenceOnce) {
  EXPECT_EQ(valid_utf8(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidUtf8,
    ::testing::Values(Utf8Case{"", ""}, Utf8Case{"plain", "plain"}, Utf8Case{"Учёт 🌿", "Учёт 🌿"},
                      Utf8Case{"a\xFF"
                               "b",
                               "a" + fffd + "b"},
                      Utf8Case{"\xC0\xAF", fffd + fffd},                        // overlong slash
                      Utf8Case{"\xED\xA0\x80", fffd + fffd + fffd},             // surrogate
                      Utf8Case{"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
                      Utf8Case{"\xE2\x82"
                               "x",
                               fffd + "x"},            // truncated, then ASCII
                      Utf8Case{"\xF0\x9F\x8C", fffd},  // truncated at the end
                      Utf8Case{"\x80\x80", fffd + fffd}));

struct CharsetCase {
  std::string content_type;
  std::string charset;
};

std::ostream& operator<<(std::ostream& out, const CharsetCase& c) {
  return out << c.content_type;
}

class DeclaredCharset : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(DeclaredCharset, ReadsTheCharsetParameter) {
  EXPECT_EQ(declared_charset(GetParam().content_type), GetParam().charset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeclaredCharset,
    ::testing::Values(CharsetCase{"", ""}, CharsetCase{"application/json", ""},
                      CharsetCase{"text/html; charset=UTF-8", "utf-8"},
                      CharsetCase{"text/html;charset=\"windows-1251\"", "windows-1251"},
                      CharsetCase{"text/plain; format=flowed; CHARSET = koi8-r ", "koi8-r"},
                      CharsetCase{"text/plain; notcharset=x", ""}));

TEST(DecodeBodyText, DecodesASingleByteCharsetAndReplacesUndefinedBytes) {
  // 0x98 is undefined in windows-1251.
  EXPECT_EQ(decode_body_text("\xC0\x98\xFF", "text/plain; charset=windows-1251"), "А" + fffd + "я");
}

}  // namespace
}  // namespace ordavin
