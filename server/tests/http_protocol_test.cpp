/*
 * Drives the API server with hand-written HTTP/1.1 bytes over a RawConnection, checking protocol
 * behaviour that an ordinary client would hide. One test pipelines three requests on one
 * kept-alive connection and expects the answers in order. The other expects an Expect:
 * 100-continue request to get a bare 100 only when its declared body will be taken, and an
 * immediate 413 otherwise. Each read waits up to 10 seconds for a marker text.
 */
#include <gtest/gtest.h>

#include "api_client.hpp"

namespace ordavin::server::testing {
namespace {

using namespace std::chrono_literals;

class HttpProtocol : public ServerSuiteTest {};

TEST_F(HttpProtocol, KeptAliveConnectionAnswersPipelinedRequestsInOrder) {
  RawConnection connection(suite->api.port());
  const auto request = [](const std::string& method, const std::string& path) {
    return method + " /api/v1/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  };
  ASSERT_TRUE(connection.send(request("GET", "core/health") + request("HEAD", "core/health") +
                              request("GET", "core/nothing-here")));
  // The 404 is the last answer, so waiting for its detail text leaves all three answers in the
  // buffer.
  const std::string text = connection.read_until("Не найдено", 10s);
  const std::string body = R"({"status":"ok"})";
  // 15 is the byte length of body. The HEAD answer must carry this same head, length included,
  // with nothing after it.
  const std::string head_answer =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
      "Content-Length: 15\r\n\r\n";
  // The GET with its body, the HEAD with the same head and no body, then the 404.
  EXPECT_EQ(text.rfind(head_answer + body + head_answer + "HTTP/1.1 404 ", 0), 0U) << text;
}

TEST_F(HttpProtocol, BodyExpectingContinueIsInvitedOnlyWhenItWillBeTaken) {
  const std::string body = batch_body(suite->next_code()).dump();
  const std::string head =
      "POST /api/v1/accounting/batches HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Authorization: Bearer " +
      suite->token("operator") + "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\n";
  RawConnection taken(suite->api.port());
  ASSERT_TRUE(taken.send(head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
  // Only the interim answer arrives before the body is sent. The 201 follows once the body is
  // sent.
  EXPECT_EQ(taken.read_until("\r\n\r\n", 10s), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(taken.send(body));
  const std::string answer = taken.read_until("\"id\"", 10s);
  EXPECT_NE(answer.find("HTTP/1.1 201 Created\r\n"), std::string::npos) << answer;

  RawConnection refused(suite->api.port());
  // A declared length of 100000 bytes must be answered at once with 413, with no 100 before it.
  ASSERT_TRUE(refused.send(head + "Content-Length: 100000\r\n\r\n"));
  const std::string refusal = refused.read_until("}", 10s);
  EXPECT_EQ(refusal.rfind("HTTP/1.1 413 ", 0), 0U) << refusal;
}

}  // namespace
}  // namespace ordavin::server::testing
