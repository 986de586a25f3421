// The UTF-8 and ASCII helpers shared by the host, the server and the tests.
#include <gtest/gtest.h>

#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace ordavin {
namespace {

// One row of the table below: the bytes handed to valid_utf8 and the text it must return. The same
// row also decides the is_valid_utf8 expectation, because an input counts as well formed exactly
// when nothing in it gets replaced.
struct Utf8Case {
  std::string input;
  std::string expected;
};

// Prints a row as hexadecimal bytes separated by spaces, so a failing case with broken sequences
// still shows readably in the test output.
std::ostream& operator<<(std::ostream& out, const Utf8Case& c) {
  for (const unsigned char byte : c.input) out << std::hex << static_cast<int>(byte) << ' ';
  return out;
}

// The replacement sequence the rows expect valid_utf8 to write for each broken piece of input.
const std::string fffd = "\xEF\xBF\xBD";

class ValidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ValidUtf8, ReplacesEachBrokenSequenceOnceAndAcceptsOnlyWellFormedText) {
  EXPECT_EQ(valid_utf8(GetParam().input), GetParam().expected);
  // is_valid_utf8 must agree with valid_utf8: it is true only for rows whose expected text equals
  // the input, such as "", "plain" and the Cyrillic text.
  EXPECT_EQ(is_valid_utf8(GetParam().input), GetParam().input == GetParam().expected);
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

TEST(Utf8Length, CountsCharactersNotBytes) {
  EXPECT_EQ(utf8_length(""), 0U);
  EXPECT_EQ(utf8_length("abc"), 3U);
  // "Учёт 🌿" is four letters, a space and one symbol, so six characters, although it takes many
  // more bytes.
  EXPECT_EQ(utf8_length("Учёт 🌿"), 6U);
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("Content-TYPE: Ёж"), "content-type: Ёж");
  EXPECT_TRUE(ascii_iequals("Content-Length", "content-length"));
  EXPECT_FALSE(ascii_iequals("Content-Length", "Content-Lengt"));
  // Non-ASCII letters are left alone, so the two forms of the Cyrillic letter compare unequal.
  EXPECT_FALSE(ascii_iequals("Ё", "ё"));
}

}  // namespace
}  // namespace ordavin
