#include "multipart_form.hpp"

#include <gtest/gtest.h>

namespace ordavin::server {
namespace {

constexpr const char* form_content_type = "multipart/form-data; boundary=\"XyZ\"";

std::string part(const std::string& disposition, const std::string& content) {
  return "--XyZ\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + content + "\r\n";
}

TEST(MultipartForm, SplitsFieldsAndFilesKeepingTheirBytes) {
  const std::string binary("a\r\n--Xy\0z\r\n", 12);
  const std::string body = "preamble\r\n" + part("name=\"title\"", "Акт") +
                           part("name=\"file\"; filename=\"отчёт; 1.pdf\"", binary) +
                           part("name=empty", "") + "--XyZ--\r\n";
  const auto parts = parse_multipart_form(form_content_type, body);
  ASSERT_TRUE(parts.has_value()) << parts.error().detail;
  ASSERT_EQ(parts->size(), 3u);
  EXPECT_EQ(parts->find("title")->second.content, "Акт");
  EXPECT_EQ(parts->find("title")->second.filename, "");
  EXPECT_EQ(parts->find("file")->second.filename, "отчёт; 1.pdf");
  EXPECT_EQ(parts->find("file")->second.content, binary);
  EXPECT_EQ(parts->find("empty")->second.content, "");
}

TEST(MultipartForm, RefusesMalformedFormsAndTooManyParts) {
  std::string many;
  for (std::size_t i = 0; i <= max_form_parts; ++i)
    many += part("name=\"f" + std::to_string(i) + "\"", "v");
  const struct {
    const char* what;
    std::string type;
    std::string body;
    int status;
  } cases[] = {
      {"no boundary", "multipart/form-data", part("name=\"a\"", "v") + "--XyZ--", 400},
      {"no closing delimiter", form_content_type, part("name=\"a\"", "v"), 400},
      {"content cut short", form_content_type,
       "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv", 400},
      {"part without a name", form_content_type, part("filename=\"a\"", "v") + "--XyZ--", 400},
      {"part without Content-Disposition", form_content_type,
       "--XyZ\r\nContent-Type: text/plain\r\n\r\nv\r\n--XyZ--", 400},
      {"no delimiter at all", form_content_type, "just text", 400},
      {"more parts than a form has", form_content_type, many + "--XyZ--", 413},
  };
  for (const auto& c : cases) {
    const auto parts = parse_multipart_form(c.type, c.body);
    ASSERT_FALSE(parts.has_value()) << c.what;
    EXPECT_EQ(parts.error().status, c.status) << c.what;
  }
}

}  // namespace
}  // namespace ordavin::server
