/*
 * Tests parse_multipart_form. It splits a multipart/form-data body by the boundary named in the
 * Content-Type and returns either a map from field name to part, holding content and filename, or
 * an error with an HTTP status and detail. part builds one part with the boundary XyZ, and callers
 * close the body with --XyZ--. The first test covers a preamble, a quoted boundary, quoted and
 * bare names, and binary content. The second lists malformed bodies that get 400 and an over-long
 * form that gets 413.
 */
#include "multipart_form.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ordavin::server {
namespace {

using namespace std::string_literals;

// The boundary is quoted here, so the parser must take XyZ without the quotes.
constexpr const char* form_content_type = "multipart/form-data; boundary=\"XyZ\"";

std::string part(const std::string& disposition, const std::string& content) {
  // The CRLF after the content belongs to the next delimiter, so the parsed content is exactly the
  // given text.
  return "--XyZ\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + content + "\r\n";
}

TEST(MultipartForm, SplitsFieldsAndFilesKeepingTheirBytes) {
  // Every byte of the literal, the NULs too: one in the middle and the one that ends it.
  const std::string binary = "a\r\n--Xy\0z\r\n\0"s;
  const std::string body = "preamble\r\n" + part("name=\"title\"", "Акт") +
                           part("name=\"file\"; filename=\"отчёт; 1.pdf\"", binary) +
                           part("name=empty", "") + "--XyZ--\r\n";
  const auto parts = parse_multipart_form(form_content_type, body);
  ASSERT_TRUE(parts.has_value()) << parts.error().detail;
  // The preamble before the first delimiter is not a part.
  ASSERT_EQ(parts->size(), 3U);
  EXPECT_EQ(parts->find("title")->second.content, "Акт");
  EXPECT_EQ(parts->find("title")->second.filename, "");
  EXPECT_EQ(parts->find("file")->second.filename, "отчёт; 1.pdf");
  EXPECT_EQ(parts->find("file")->second.content, binary);
  EXPECT_EQ(parts->find("empty")->second.content, "");
}

TEST(MultipartForm, RefusesMalformedFormsAndTooManyParts) {
  std::string many;
  // Runs from 0 through max_form_parts, which makes one part more than the limit.
  for (std::size_t i = 0; i <= max_form_parts; ++i)
    many += part("name=\"f" + std::to_string(i) + "\"", "v");
  const struct {
    const char* what;
    std::string type;
    std::string body;
    int status;
  } cases[] = {
      {.what = "no boundary",
       .type = "multipart/form-data",
       .body = part("name=\"a\"", "v") + "--XyZ--",
       .status = 400},
      {.what = "no closing delimiter",
       .type = form_content_type,
       .body = part("name=\"a\"", "v"),
       .status = 400},
      {.what = "content cut short",
       .type = form_content_type,
       .body = "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv",
       .status = 400},
      {.what = "part without a name",
       .type = form_content_type,
       .body = part("filename=\"a\"", "v") + "--XyZ--",
       .status = 400},
      {.what = "part without Content-Disposition",
       .type = form_content_type,
       .body = "--XyZ\r\nContent-Type: text/plain\r\n\r\nv\r\n--XyZ--",
       .status = 400},
      {.what = "no delimiter at all",
       .type = form_content_type,
       .body = "just text",
       .status = 400},
      {.what = "more parts than a form has",
       .type = form_content_type,
       .body = many + "--XyZ--",
       .status = 413},
  };
  for (const auto& c : cases) {
    const auto parts = parse_multipart_form(c.type, c.body);
    ASSERT_FALSE(parts.has_value()) << c.what;
    // 400 marks a malformed form, while 413 marks only the part count.
    EXPECT_EQ(parts.error().status, c.status) << c.what;
  }
}

}  // namespace
}  // namespace ordavin::server
