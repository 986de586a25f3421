/*
 * Sends hand-built HTTP requests over a raw socket to the suite's running server and checks how it
 * refuses oversized or malformed input. The Bounds fixture builds request heads that carry an
 * admin bearer token with head, frames chunked bodies with chunk, and counts stored batches with
 * batch_count. Each test writes bytes with raw_exchange and reads the status with raw_status. This
 * lets limits be checked before a body is complete and without the JSON client's own framing.
 * Tokens, the port and the stored data all come from the shared suite object.
 */
#include <gtest/gtest.h>

#include "api_client.hpp"

namespace ordavin::server::testing {
namespace {

class Bounds : public ServerSuiteTest {
 protected:
  // Builds only the request line and headers, ending with the blank line. Each header in headers
  // must already end with CRLF. No body follows, so the caller appends any body bytes after it.
  static std::string head(const std::string& method, const std::string& path,
                          const std::string& headers) {
    return method + " /api/v1/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
           suite->token("admin") + "\r\n" + headers + "\r\n";
  }
  // Frames data as one HTTP/1.1 chunk: the size in hex, CRLF, the data, then CRLF. For example, 26
  // bytes give a size line of 1a. No zero-size closing chunk is added, so a chunked body built
  // from this stays open.
  static std::string chunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
  }
  // Counts batches by the size of the JSON array that the list endpoint returns. The test uses it
  // to show that refused requests store nothing.
  static std::size_t batch_count() {
    return suite->api.get("accounting/batches", suite->token("admin")).body.size();
  }
};

TEST_F(Bounds, BodiesAboveTheirLimitAreRefusedHoweverSent) {
  // An existing batch gives the upload case a real target, so its refusal must come from the size
  // and not from a missing batch.
  const std::string batch_id = std::to_string(suite->create_batch()["id"].get<int>());
  const std::string form_head =
      "Content-Type: multipart/form-data; boundary=XyZ\r\nTransfer-Encoding: chunked\r\n";
  // The file part alone is 22 MiB of filler, above the 20 MB document limit. It goes out as one
  // chunk with no closing boundary.
  const std::string file_part =
      "--XyZ\r\nContent-Disposition: form-data; name=\"document_type\"\r\n\r\nact\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n" +
      std::string(std::size_t{22} * 1024 * 1024, 'x');
  const struct {
    const char* what;
    // Never complete: an answer shows the server did not wait for the rest.
    std::string request;
    // Text that must appear somewhere in the refusal body.
    const char* detail;
  } cases[] = {
      {.what = "JSON body declared at 100 KB, nothing sent",
       .request = head("POST", "accounting/batches",
                       "Content-Type: application/json\r\nContent-Length: 100000\r\n"),
       .detail = "Тело запроса больше 64 КБ"},
      {.what = "chunked JSON body past its limit",
       .request =
           head("POST", "accounting/batches",
                "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n") +
           chunk(R"({"code": "CH-1", "name": ")" + std::string(std::size_t{100} * 1024, 'a')),
       .detail = "Тело запроса больше 64 КБ"},
      {.what = "chunked upload past 20 MB",
       .request = head("POST", "accounting/batches/" + batch_id + "/documents", form_head) +
                  chunk(file_part),
       .detail = "Файл больше 20 МБ"},
      {.what = "upload declared at 10^12 bytes, nothing sent",
       .request = head(
           "POST", "reporting/reports",
           "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: 1000000000000\r\n"),
       .detail = "Тело запроса слишком большое"},
      {.what = "chunked body of a GET",
       .request = head("GET", "accounting/batches", "Transfer-Encoding: chunked\r\n"),
       .detail = "Тело запроса слишком большое"},
      {.what = "declared length that is not a number",
       .request = head("POST", "accounting/operations", "Content-Length: lots\r\n"),
       .detail = "Тело запроса слишком большое"},
  };
  // Taken after create_batch, so the later comparison only catches batches that the refused
  // requests might have created.
  const std::size_t before = batch_count();
  for (const auto& c : cases) {
    const std::string answer = raw_exchange(suite->api.port(), c.request);
    EXPECT_EQ(raw_status(answer), 413) << c.what << ": " << answer.substr(0, 200);
    EXPECT_NE(answer.find(c.detail), std::string::npos) << c.what << ": " << answer.substr(0, 300);
  }
  // Neither the refused upload to the batch nor the refused report upload may leave a stored
  // document or report.
  EXPECT_EQ(batch_count(), before) << "nothing of a refused body is stored";
  const Reply documents = suite->api.get("accounting/batches", suite->token("admin"));
  EXPECT_EQ(documents.body[0]["documents"].size(), 0U);
  EXPECT_EQ(suite->api.get("reporting/reports", suite->token("admin")).body.size(), 0U);
}

TEST_F(Bounds, TooManyOrTooLargeHeadersAreRefused) {
  std::string many;
  // 200 short headers test the limit on header count. The five 4000-byte headers below are few in
  // number but about 20 KB together, so they test total size.
  for (int i = 0; i < 200; ++i) many += "X-Filler-" + std::to_string(i) + ": v\r\n";
  std::string large;
  for (int i = 0; i < 5; ++i) {
    large += "X-Large-" + std::to_string(i) + ": " + std::string(4000, 'v') + "\r\n";
  }
  for (const std::string& headers : {many, large}) {
    const std::string answer = raw_exchange(suite->api.port(), head("GET", "core/health", headers));
    EXPECT_EQ(raw_status(answer), 431) << answer.substr(0, 200);
  }
  // A single small header still passes, so the 431 answers above come from the limits and not from
  // the route or the token.
  EXPECT_EQ(raw_status(raw_exchange(suite->api.port(), head("GET", "core/health", "X-One: v\r\n"))),
            200);
}

TEST_F(Bounds, WrongMethodAnswers405WithTheAllowedOnes) {
  const struct {
    const char* method;
    const char* path;
    const char* allow;  // empty: the path is unknown, 404
  } cases[] = {
      {.method = "DELETE", .path = "accounting/batches", .allow = "GET, POST"},
      {.method = "PUT", .path = "auth/login", .allow = "POST"},
      {.method = "GET", .path = "auth/login", .allow = "POST"},
      {.method = "POST", .path = "core/health", .allow = "GET"},
      {.method = "PATCH", .path = "accounting/batches/1/balance", .allow = "GET"},
      {.method = "GET", .path = "accounting/batches/1/classify", .allow = "PATCH"},
      {.method = "DELETE", .path = "accounting/nothing-here", .allow = ""},
      {.method = "GET", .path = "accounting/nothing-here", .allow = ""},
  };
  for (const auto& c : cases) {
    // Content-Length: 0 gives every method a complete, empty body, so the answer depends only on
    // the path and the method.
    const std::string answer =
        raw_exchange(suite->api.port(), head(c.method, c.path, "Content-Length: 0\r\n"));
    const std::string what = std::string(c.method) + ' ' + c.path + ": " + answer.substr(0, 300);
    // An empty allow string marks a path that matches no route, so the test expects 404 and no
    // Allow header check.
    if (*c.allow == '\0') {
      EXPECT_EQ(raw_status(answer), 404) << what;
      continue;
    }
    EXPECT_EQ(raw_status(answer), 405) << what;
    // The Allow header must list exactly these methods in this order and end its line. The body
    // must still carry a JSON detail field.
    EXPECT_NE(answer.find(std::string("Allow: ") + c.allow + "\r\n"), std::string::npos) << what;
    EXPECT_NE(answer.find("\"detail\""), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace ordavin::server::testing
