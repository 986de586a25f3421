#include "multipart_form.hpp"

#include <gtest/gtest.h>

namespace ordavin::server {
namespace {

constexpr const char* kType = "multipart/form-data; boundary=\"XyZ\"";

std::string part(const std::string& disposition, const std::string& content) {
  return "--XyZ\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n" + content + "\r\n";
}

TEST(MultipartForm, SplitsFieldsAndFilesKeepingTheirBytes) {
  const std::string binary("a\r\n--Xy\0z\r\n", 12);
  const std::string body = "preamble\r\n" + part("name=\"title\"", "Акт") +
                           part("name=\"file\"; filename=\"отчёт; 1.pdf\"", binary) +
                           part("name=empty", "") + "--XyZ--\r\n";
  const auto parts = parse_multipart_form(kType, body);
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
  for (std::size_t i = 0; i <= kMaxFormParts; ++i)
    many += part("name=\"f" + std::to_string(i) + "\"", "v");
  const struct {
    const char* what;
    std::string type;
    std::string body;
    int status;
  } cases[] = {
      {"no boundary", "multipart/form-data", part("name=\"a\"", "v") + "--XyZ--", 400},
      {"no closing delimiter", kType, part("name=\"a\"", "v"), 400},
      {"content cut short", kType, "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv",
       400},
      {"part without a name", kType, part("filename=\"a\"", "v") + "--XyZ--", 400},
      {"part without Content-Disposition", kType,
       "--XyZ\r\nContent-Type: text/plain\r\n\r\nv\r\n--XyZ--", 400},
      {"no delimiter at all", kType, "just text", 400},
      {"more parts than a form has", kType, many + "--XyZ--", 413},
  };
  for (const auto& c : cases) {
    const auto parts = parse_multipart_form(c.type, c.body);
    ASSERT_FALSE(parts.has_value()) << c.what;
    EXPECT_EQ(parts.error().status, c.status) << c.what;
  }
}

}  // namespace
}  // namespace ordavin::server
