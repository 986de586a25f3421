/*
 * Tests of the host's HTTP transport. Most call api_request directly against a local
 * HttpTestServer that records each request, checking the URL built from base and path, which
 * headers are added or left out (token, idempotency key, content type), that a body goes out byte
 * for byte and comes back decoded by gzip and charset, and how failures turn into error text.
 * Later tests go through a CommandDispatcher with the transport commands registered, whose
 * completions a FakePlatform runs, and cover end_session and the token held in ApiState.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <latch>
#include <thread>

#include "command_dispatcher.hpp"
#include "fake_platform.hpp"
#include "support/http_test_server.hpp"
#include "transport.hpp"

namespace ordavin {
namespace {

using testing::http_response;
using testing::HttpTestServer;
using testing::RecordedRequest;

// Answers every request with the same 200 JSON body, ignoring what was asked.
std::string json_ok(const RecordedRequest& /*request*/) {
  return http_response(200, "OK", "application/json", R"({"status":"ok"})");
}

// The base address for these tests: the test server's origin with the real path.
std::string base_of(const HttpTestServer& server) {
  // api_request takes its base address as the last argument, which is how each test aims it at its
  // local server.
  return server.origin() + "/api/v1";
}

TEST(ApiRequest, SendsMethodUrlAndHeadersWithTheToken) {
  HttpTestServer server(json_ok);
  ApiState state;
  // The token holds a space, and the Authorization check shows it goes out unchanged after "Bearer
  // ".
  state.set_token("tok en");
  // Extra leading slashes are dropped when joining: base "/api/v1" plus "///core/health?x=1"
  // arrives as "/api/v1/core/health?x=1", query intact.
  const auto response =
      api_request(state, "GET", "///core/health?x=1", std::nullopt, std::nullopt, base_of(server));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_TRUE(response->ok);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"status":"ok"})");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1U);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/api/v1/core/health?x=1");
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_EQ(request.header("Authorization"), "Bearer tok en");
  // With no body and no key, none of Idempotency-Key, Content-Type or Expect is sent.
  EXPECT_EQ(request.header("Idempotency-Key"), std::nullopt);
  EXPECT_EQ(request.header("Content-Type"), std::nullopt);
  EXPECT_EQ(request.header("Expect"), std::nullopt);
  EXPECT_TRUE(request.body.empty());
}

std::string gzip(const std::string& text) {
  z_stream stream{};
  // windowBits 15 + 16 makes zlib write a gzip wrapper rather than a zlib one, as Content-Encoding
  // gzip requires.
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  // deflateBound sizes the buffer so one Z_FINISH call completes the stream; total_out then trims
  // it.
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

TEST(ApiRequest, AsksForGzipAndHandsOnTheDecodedText) {
  std::string list = "[";
  for (int i = 0; i < 500; ++i)
    list += R"({"code":"П-)" + std::to_string(i) + R"(","status":"accepted"},)";
  list.back() = ']';
  const std::string packed = gzip(list);
  // The server answers with the packed bytes and their own length, so a body equal to `list`
  // proves api_request unpacked it.
  HttpTestServer server([&](const RecordedRequest&) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
           "Content-Encoding: gzip\r\nContent-Length: " +
           std::to_string(packed.size()) + "\r\nConnection: close\r\n\r\n" + packed;
  });
  const ApiState state;
  const auto response =
      api_request(state, "GET", "accounting/batches", std::nullopt, std::nullopt, base_of(server));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->body, list);
  // The request must have offered gzip in Accept-Encoding.
  const std::string accepted = server.requests().at(0).header("Accept-Encoding").value_or("");
  EXPECT_NE(accepted.find("gzip"), std::string::npos) << accepted;
}

TEST(ApiRequest, SendsTheBodyByteForByteWithItsHeaders) {
  HttpTestServer server(json_ok);
  const ApiState state;
  // Larger than libcurl's threshold for holding a body back, with bytes of every kind.
  std::string body = R"({"name":"Партия \u0001","x":")";
  // 70000 bytes plus a trailing CR LF; the exact comparison below catches any byte changed,
  // dropped or held back.
  body.append(std::string(70000, 'a'));
  body.append("\"}\r\n");
  const auto response =
      api_request(state, "POST", "accounting/batches", body, "key-1", base_of(server));
  ASSERT_TRUE(response.has_value()) << response.error();
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, body);
  // A present body brings Content-Type application/json; no token was set, so no Authorization
  // goes out.
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("Idempotency-Key"), "key-1");
  EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
}

TEST(ApiRequest, EmptyBodyIsSentWithContentTypeAndEmptyKeyAddsNothing) {
  HttpTestServer server(json_ok);
  const ApiState state;
  // An empty body still sends Content-Type and Content-Length 0, while an empty key adds no header
  // at all.
  ASSERT_TRUE(api_request(state, "PUT", "x", std::string(), std::string(), base_of(server)));
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Content-Length"), "0");
  EXPECT_EQ(request.header("Idempotency-Key"), std::nullopt);
}

TEST(ApiRequest, MethodTextIsSentUnchanged) {
  HttpTestServer server(json_ok);
  const ApiState state;
  // Methods are neither upper-cased nor checked against a list: "get" and "PURGE" reach the server
  // as written.
  for (const std::string_view method : {"get", "PATCH", "DELETE", "OPTIONS", "PURGE"}) {
    ASSERT_TRUE(api_request(state, method, "x", std::nullopt, std::nullopt, base_of(server)))
        << method;
  }
  std::vector<std::string> sent;
  for (const auto& request : server.requests()) sent.push_back(request.method);
  EXPECT_EQ(sent, (std::vector<std::string>{"get", "PATCH", "DELETE", "OPTIONS", "PURGE"}));
}

TEST(ApiRequest, InvalidMethodIsRefusedBeforeAnyTraffic) {
  HttpTestServer server(json_ok);
  const ApiState state;
  // An empty method, one with a space and one with CR LF are each refused with an error quoting
  // the method.
  for (const std::string_view method : {"", "GE T", "GET\r\nX-Injected: 1"}) {
    const auto response =
        api_request(state, method, "x", std::nullopt, std::nullopt, base_of(server));
    ASSERT_FALSE(response.has_value()) << method;
    EXPECT_EQ(response.error(), "Unsupported HTTP method: " + std::string(method));
  }
  // Stopping the server first makes its request list final, so empty means nothing ever arrived.
  server.stop();
  EXPECT_TRUE(server.requests().empty());
}

TEST(ApiRequest, TokenClearedByNullOrEmptyTextIsNotSent) {
  HttpTestServer server(json_ok);
  ApiState state;
  // Both a null and an empty text clear the token; "secret" is set again before each so every case
  // starts from a stored token.
  for (const std::optional<std::string>& cleared :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    state.set_token("secret");
    state.set_token(cleared);
    ASSERT_TRUE(api_request(state, "GET", "x", std::nullopt, std::nullopt, base_of(server)));
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2U);
  for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), std::nullopt);
}

TEST(ApiRequest, AbsoluteUrlCarriesTheTokenOnlyToTheServersOwnOrigin) {
  HttpTestServer own(json_ok);
  HttpTestServer foreign(json_ok);
  ApiState state;
  state.set_token("secret");
  // An absolute URL in the path replaces the base; the token goes along because its origin matches
  // the base's.
  const auto to_own = api_request(state, "GET", own.origin() + "/elsewhere", std::nullopt,
                                  std::nullopt, base_of(own));
  const auto to_foreign =
      api_request(state, "GET", foreign.origin() + "/steal", std::nullopt, "k", base_of(own));
  ASSERT_TRUE(to_own && to_foreign);
  const auto own_request = own.requests().at(0);
  EXPECT_EQ(own_request.target, "/elsewhere");
  EXPECT_EQ(own_request.header("Authorization"), "Bearer secret");
  const auto foreign_request = foreign.requests().at(0);
  EXPECT_EQ(foreign_request.target, "/steal");
  EXPECT_EQ(foreign_request.header("Authorization"), std::nullopt);
  // Everything else about the request stays the same.
  EXPECT_EQ(foreign_request.header("Accept"), "application/json");
  EXPECT_EQ(foreign_request.header("Idempotency-Key"), "k");
}

// One status case: what the server answers and whether api_request should mark it ok.
struct StatusCase {
  int status;
  std::string reason;
  std::string content_type;
  std::string body;
  bool ok;
};

// Lets googletest name a failing case by its status.
std::ostream& operator<<(std::ostream& out, const StatusCase& c) {
  return out << c.status;
}

class ApiRequestStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ApiRequestStatus, EveryStatusComesBackAsAResponse) {
  const auto& c = GetParam();
  HttpTestServer server([&c](const RecordedRequest&) {
    // The 204 reply is written by hand, with no Content-Type and no body.
    if (c.status == 204) return std::string("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    return http_response(c.status, c.reason, c.content_type, c.body);
  });
  const ApiState state;
  const auto response = api_request(state, "GET", "x", std::nullopt, std::nullopt, base_of(server));
  // Every status, 404 and 500 included, comes back as a response rather than an error; only `ok`
  // tells them apart.
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->ok, c.ok);
  EXPECT_EQ(response->status, c.status);
  EXPECT_EQ(response->body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApiRequestStatus,
    ::testing::Values(
        StatusCase{200, "OK", "application/json", R"([1,2])", true},
        StatusCase{201, "Created", "application/json; charset=utf-8", R"({"id":"Ж"})", true},
        StatusCase{204, "No Content", "", "", true}, StatusCase{299, "Odd", "", "x", true},
        StatusCase{404, "Not Found", "application/json", R"({"detail":"Not found"})", false},
        StatusCase{500, "Internal Server Error", "text/html",
                   "<html><body><h1>Внутренняя ошибка</h1></body></html>", false}));

// The bytes the server sends and the UTF-8 text expected after decoding.
struct CharsetCase {
  std::string content_type;
  std::string raw;
  std::string text;
};

std::ostream& operator<<(std::ostream& out, const CharsetCase& c) {
  return out << c.content_type;
}

class ApiRequestCharset : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(ApiRequestCharset, BodyIsDecodedByTheDeclaredCharset) {
  const auto& c = GetParam();
  HttpTestServer server(
      [&c](const RecordedRequest&) { return http_response(200, "OK", c.content_type, c.raw); });
  const ApiState state;
  const auto response = api_request(state, "GET", "x", std::nullopt, std::nullopt, base_of(server));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->body, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApiRequestCharset,
    ::testing::Values(
        // "Отходы" in windows-1251
        CharsetCase{"text/plain; charset=windows-1251", "\xCE\xF2\xF5\xEE\xE4\xFB", "Отходы"},
        CharsetCase{"text/plain; Charset=\"WINDOWS-1251\"", "\xCE\xF2", "От"},
        CharsetCase{"application/json", "{\"a\":\"\xFF\"}", "{\"a\":\"\xEF\xBF\xBD\"}"},
        CharsetCase{"", "\xD0\x9E\xD0", "\xD0\x9E\xEF\xBF\xBD"},
        CharsetCase{"text/plain; charset=koi8-r", "\xEF\xD4", "От"},
        CharsetCase{"text/plain; charset=no-such-charset", "ok \xC3\xA9", "ok é"}));

TEST(ApiRequest, ConnectionCutMidBodyFailsTheRead) {
  HttpTestServer server([](const RecordedRequest&) {
    // Content-Length promises 100 bytes but the connection closes after a few, so the read fails;
    // the size check requires detail after the prefix.
    return std::string(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n"
        "Connection: close\r\n\r\n{\"partial\":");
  });
  const ApiState state;
  const auto response = api_request(state, "GET", "x", std::nullopt, std::nullopt, base_of(server));
  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(response.error().starts_with("Не удалось прочитать ответ: ")) << response.error();
  EXPECT_GT(response.error().size(), std::string("Не удалось прочитать ответ: ").size());
}

TEST(ApiRequest, StoppedServerIsANetworkFailure) {
  HttpTestServer server(json_ok);
  const std::string base = base_of(server);
  // Stopped before the request, so nothing is listening at the base address.
  server.stop();
  const ApiState state;
  const auto response = api_request(state, "GET", "core/health", std::nullopt, std::nullopt, base);
  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(response.error().starts_with("Сеть недоступна: ")) << response.error();
}

TEST(ApiRequest, PathThatIsNoUrlFailsWhenSending) {
  const ApiState state;
  // A path that cannot be parsed as a URL fails inside sending and is reported with the same
  // prefix as an unreachable server.
  const auto response =
      api_request(state, "GET", "http:://[bad", std::nullopt, std::nullopt, "http://127.0.0.1:1");
  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(response.error().starts_with("Сеть недоступна: ")) << response.error();
}

TEST(ApiRequest, TwoRequestsStartedTogetherBothComplete) {
  // The server answers neither request until both have arrived, so they must overlap.
  std::latch both_arrived(2);
  HttpTestServer server([&both_arrived](const RecordedRequest& request) {
    // Each handler call blocks until both requests arrived; run one after another, the first would
    // wait forever, so the pool's two workers must run both at once.
    both_arrived.arrive_and_wait();
    return http_response(200, "OK", "text/plain", request.target);
  });
  ApiState state;
  CommandTable table;
  register_transport_commands(table, state);
  testing::FakePlatform platform;
  TaskPool pool(2);
  const CommandDispatcher dispatcher(table, pool, platform);

  std::vector<CommandResult> results;
  for (const std::string_view path : {"/first", "/second"}) {
    dispatcher.dispatch("api_request",
                        Json{{"method", "GET"},
                             {"path", server.origin() + std::string(path)},
                             {"body", nullptr},
                             {"idempotencyKey", nullptr}},
                        [&results](CommandResult result) { results.push_back(std::move(result)); });
  }
  // The workers post their completions to the platform; running those two is what fills `results`.
  ASSERT_TRUE(platform.run_posted(2));
  ASSERT_EQ(results.size(), 2U);
  std::vector<std::string> bodies;
  for (const auto& result : results) {
    ASSERT_TRUE(result.has_value()) << result.error();
    // The first 22 characters fix the key order, ok true and a status beginning with 20.
    EXPECT_EQ(result->dump().substr(0, 22), R"({"ok":true,"status":20)");
    bodies.push_back((*result)["body"].get<std::string>());
  }
  // Completion order is not fixed, so the bodies are sorted before comparing.
  std::ranges::sort(bodies);
  EXPECT_EQ(bodies, (std::vector<std::string>{"/first", "/second"}));
}

TEST(EndSession, SignsOutOnTheServerAndForgetsTheToken) {
  HttpTestServer server(
      [](const RecordedRequest&) { return http_response(204, "No Content", "", ""); });
  ApiState state;
  state.set_token("tok");
  // With a token stored, end_session posts auth/logout carrying it and then clears the token.
  end_session(state, std::chrono::seconds(5), base_of(server));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/v1/auth/logout");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok");
  EXPECT_EQ(state.token(), std::nullopt);

  // The token is gone now, so the second call sends nothing.
  end_session(state, std::chrono::seconds(5), base_of(server));
  EXPECT_EQ(server.requests().size(), 1U) << "without a session nothing is sent";
}

TEST(EndSession, GivesUpOnAServerThatDoesNotAnswer) {
  // The server holds its answer until the test has seen end_session return.
  std::latch returned(1);
  HttpTestServer server([&returned](const RecordedRequest&) {
    // The handler waits until end_session has returned; had end_session waited for the answer, the
    // test would hang, so returning proves the 200 ms limit gave up.
    returned.wait();
    return http_response(204, "No Content", "", "");
  });
  ApiState state;
  state.set_token("tok");
  end_session(state, std::chrono::milliseconds(200), base_of(server));
  returned.count_down();
  // The token is cleared even though the logout was never answered.
  EXPECT_EQ(state.token(), std::nullopt);
  EXPECT_EQ(server.requests().size(), 1U);
}

TEST(ApiResponse, SerialisesOkStatusBodyInThatOrder) {
  // The dumped keys come in the order ok, status, body.
  EXPECT_EQ(to_json(ApiResponse{.ok = false, .status = 500, .body = "<h1>x</h1>"}).dump(),
            R"({"ok":false,"status":500,"body":"<h1>x</h1>"})");
}

TEST(SetApiTokenCommand, StoresAndClearsTheToken) {
  ApiState state;
  CommandTable table;
  register_transport_commands(table, state);
  testing::FakePlatform platform;
  TaskPool pool(1);
  const CommandDispatcher dispatcher(table, pool, platform);
  std::vector<CommandResult> results;
  auto sink = [&results](CommandResult result) { results.push_back(std::move(result)); };

  // A blank token is stored as is; only null clears it here.
  dispatcher.dispatch("set_api_token", Json{{"token", "  "}}, sink);
  EXPECT_EQ(state.token(), "  ");
  dispatcher.dispatch("set_api_token", Json{{"token", nullptr}}, sink);
  EXPECT_EQ(state.token(), std::nullopt);
  // A number is rejected: the third result is an error naming the argument and the command, while
  // the first (a successful set) is null.
  dispatcher.dispatch("set_api_token", Json{{"token", 5}}, sink);
  ASSERT_EQ(results.size(), 3U);
  EXPECT_EQ(results[0].value(), Json());
  EXPECT_TRUE(results[2].error().starts_with("invalid args `token` for command `set_api_token`"));
}

}  // namespace
}  // namespace ordavin
