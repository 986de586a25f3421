/*
 * Checks build_api_url, which joins a relative path to API_BASE_URL or passes an absolute address
 * through unchanged. Also checks is_method_token, which decides whether a piece of text can be
 * sent as an HTTP method.
 */
#include <gtest/gtest.h>

#include "api_config.hpp"
#include "transport.hpp"

namespace ordavin {
namespace {

struct UrlCase {
  std::string path;
  std::string expected;  // "{base}" stands for the built-in base address
};

std::ostream& operator<<(std::ostream& out, const UrlCase& c) {
  return out << '"' << c.path << '"';
}

class BuildApiUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(BuildApiUrl, JoinsThePathToTheBaseAddressOrKeepsAnAbsoluteUrl) {
  std::string expected = GetParam().expected;
  // Six is the length of "{base}". Substituting it here keeps the expectations independent of the
  // configured address.
  if (expected.starts_with("{base}")) expected.replace(0, 6, API_BASE_URL);
  EXPECT_EQ(build_api_url(GetParam().path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildApiUrl,
    ::testing::Values(UrlCase{"core/health", "{base}/core/health"},
                      UrlCase{"/core/health", "{base}/core/health"},
                      UrlCase{"///reporting/dashboard", "{base}/reporting/dashboard"},
                      UrlCase{"", "{base}/"}, UrlCase{"/", "{base}/"},
                      UrlCase{"accounting/batches?status=accepted&q=%D0%B0",
                              "{base}/accounting/batches?status=accepted&q=%D0%B0"},
                      UrlCase{"http", "http"},
                      UrlCase{"http://example.test/x", "http://example.test/x"},
                      UrlCase{"https://example.test/x?y=1", "https://example.test/x?y=1"},
                      UrlCase{"httpbin", "httpbin"}, UrlCase{"htt", "{base}/htt"},
                      UrlCase{"HTTP://example.test/", "{base}/HTTP://example.test/"},
                      UrlCase{"/http://example.test/", "{base}/http://example.test/"}));

// Joining always inserts one slash, so a trailing slash on the base would double it.
TEST(BuildApiUrl, BaseAddressHasNoTrailingSlash) {
  EXPECT_FALSE(API_BASE_URL.ends_with('/'));
}

struct MethodCase {
  std::string method;
  bool valid;
};

std::ostream& operator<<(std::ostream& out, const MethodCase& c) {
  return out << '"' << c.method << '"';
}

class MethodToken : public ::testing::TestWithParam<MethodCase> {};

TEST_P(MethodToken, AcceptsTokenCharactersOnly) {
  EXPECT_EQ(is_method_token(GetParam().method), GetParam().valid);
}

// Letters of either case, digits and the listed punctuation pass. Empty text, spaces, CR and LF,
// parentheses, a slash and non-ASCII letters fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, MethodToken,
    ::testing::Values(MethodCase{"GET", true}, MethodCase{"get", true}, MethodCase{"PATCH", true},
                      MethodCase{"PURGE", true}, MethodCase{"M-SEARCH", true},
                      MethodCase{"X!#$%&'*+.^_`|~9", true}, MethodCase{"", false},
                      MethodCase{"GET ", false}, MethodCase{"G ET", false},
                      MethodCase{"GET\r\nX: 1", false}, MethodCase{"GE(T", false},
                      MethodCase{"ПОСТ", false}, MethodCase{"GET/1", false}));

}  // namespace
}  // namespace ordavin
