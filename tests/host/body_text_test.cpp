/*
 * Tests two functions. declared_charset pulls the charset parameter out of a Content-Type value,
 * lowercased, unquoted and trimmed, and gives empty text when there is none. decode_body_text
 * decodes a single-byte charset.
 */
#include "body_text.hpp"

#include <gtest/gtest.h>

namespace ordavin {
namespace {

// The UTF-8 bytes that decode_body_text writes in place of a byte the charset leaves undefined.
const std::string fffd = "\xEF\xBF\xBD";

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

// The "notcharset" case must not match, because the parameter name has to be exactly charset.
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
