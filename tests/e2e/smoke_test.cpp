// Drives the real program through WebKitWebDriver: the window, the served document, the
// command bridge and the exit command.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "e2e/support/e2e_environment.hpp"
#include "e2e/support/run_support.hpp"
#include "support/http_test_server.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;

// One program session is shared by every test in this suite: it starts once before the first test
// and ends after the last, so tests see what earlier ones left in the page.
class ProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The program is started with "--automation".
    session = std::make_unique<Session>(E2eEnvironment::driver(), program_path(),
                                        std::vector<std::string>{"--automation"});
    // Every test dereferences session, so the suite relies on the page loading here.
    ASSERT_TRUE(page_loaded(*session));
  }
  static void TearDownTestSuite() { session.reset(); }

  // A failed bridge call is recorded as a test failure and null is returned, so the comparison
  // that follows fails too.
  static Json invoke(const std::string& command, const Json& args) {
    auto answer = invoke_command(*session, command, args);
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer.value_or(Json());
  }

  static inline std::unique_ptr<Session> session;
};

TEST_F(ProgramTest, WindowHasItsTitleAndAtLeastTheMinimumSize) {
  // value_or("") turns a failed call into an empty title that fails the comparison.
  EXPECT_EQ(session->call("GET", "/title").value_or(""), "Ordavin — Учёт отходов");
  const auto size = session->execute("return [window.innerWidth, window.innerHeight]");
  ASSERT_TRUE(size.has_value()) << size.error();
  // The window is at least 1100 by 700.
  EXPECT_GE((*size)[0].get<int>(), 1100);
  EXPECT_GE((*size)[1].get<int>(), 700);
}

TEST_F(ProgramTest, ServesTheInterfaceDocumentWithItsThemeAndScript) {
  const auto page = session->execute(
      "return { url: location.href, theme: document.documentElement.dataset.theme,"
      " root: !!document.getElementById('root'),"
      " version: document.querySelector('meta[name=application-version]').content,"
      " module: !!document.querySelector('script[type=module][src^=\"/assets/\"]') }");
  ASSERT_TRUE(page.has_value()) << page.error();
  // The document is served from the program's own ordavin scheme, not from a file or http address.
  EXPECT_EQ((*page)["url"], "ordavin://localhost/index.html");
  // Light is the theme with nothing stored; the LocalStorage test removes its stored value
  // afterwards.
  EXPECT_EQ((*page)["theme"], "light");
  EXPECT_EQ((*page)["root"], true);
  EXPECT_EQ((*page)["module"], true);
  // The interface was built with the program's own version.
  EXPECT_EQ((*page)["version"], ORDAVIN_VERSION);
  // The interface's module script ran and drew into the page.
  EXPECT_TRUE(eventually([] {
    auto drawn = session->execute("return document.getElementById('root').childElementCount > 0");
    return drawn && *drawn == true;
  }));
}

TEST_F(ProgramTest, UnknownPathYieldsTheInterfaceDocument) {
  // Fetches an unknown path from inside the page; both the success and the rejection handlers call
  // done, so the script always finishes.
  const auto fetched = session->execute_async(R"(
    const done = arguments[0];
    fetch('/batches/17').then(async (r) => done({
      type: r.headers.get('content-type'),
      csp: r.headers.get('content-security-policy'),
      root: (await r.text()).includes('<div id="root">') }),
      (e) => done({ error: String(e) }));
  )");
  ASSERT_TRUE(fetched.has_value()) << fetched.error();
  // Any unknown path gets the interface document, sent with a content security policy.
  EXPECT_EQ((*fetched)["type"], "text/html; charset=utf-8") << fetched->dump();
  EXPECT_EQ((*fetched)["root"], true);
  // This policy is what keeps inline scripts and other origins out in the next test.
  EXPECT_TRUE((*fetched)["csp"].get<std::string>().starts_with("default-src 'self'"));
}

TEST_F(ProgramTest, PageCannotRunInlineScriptOrLeaveItsOrigin) {
  const auto inline_ran = session->execute(R"(
    const script = document.createElement('script');
    script.textContent = 'window.inlineRan = true';
    document.head.appendChild(script);
    return window.inlineRan === true;
  )");
  ASSERT_TRUE(inline_ran.has_value()) << inline_ran.error();
  // The policy blocks the inline script, so the flag is never set.
  EXPECT_EQ(*inline_ran, false);

  // window.open gives null when no window was opened.
  const auto opened = session->execute("return window.open('https://example.test/') === null");
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(*opened, true);

  // The refused navigation never loads; the driver gives up waiting after the page-load limit.
  ASSERT_TRUE(session->call("POST", "/timeouts", {{"pageLoad", 5000}}).has_value());
  (void)session->call("POST", "/url", {{"url", "https://example.test/"}});
  const auto url = session->call("GET", "/url");
  ASSERT_TRUE(url.has_value()) << url.error();
  // The page is still on the program's own origin.
  EXPECT_TRUE(url->get<std::string>().starts_with("ordavin://localhost/")) << *url;
}

TEST_F(ProgramTest, CommandsRoundTripThroughTheBridge) {
  // Successful replies are wrapped in "value", failures in "error"; Cyrillic text comes back
  // intact.
  EXPECT_EQ(invoke("e2e_echo", {{"text", "Учёт отходов"}}), Json({{"value", "Учёт отходов"}}));
  // A null token is accepted and answered with null.
  EXPECT_EQ(invoke("set_api_token", {{"token", nullptr}}), Json({{"value", nullptr}}));
  EXPECT_EQ(invoke("no_such_command", Json::object()),
            Json({{"error", "Command no_such_command not found"}}));
  // -1 is rejected when the arguments are decoded, before the command runs, and the error text is
  // compared in full.
  EXPECT_EQ(invoke("e2e_text", {{"length", -1}}),
            Json({{"error",
                   "invalid args `length` for command `e2e_text`: invalid value: integer `-1`, "
                   "expected a non-negative integer that fits 64 bits"}}));
}

// Asks for a text of `length` characters five times and answers with the lengths received and
// how many replies the page fetched as kept large replies.
constexpr const char* five_texts = R"(
  const [length, done] = arguments;
  const bridge = window.webkit.messageHandlers.ordavin;
  const fetchAsBefore = window.fetch;
  let fetched = 0;
  window.fetch = (resource, options) => {
    if (String(resource).includes('/ordavin-reply/')) fetched++;
    return fetchAsBefore(resource, options);
  };
  (async () => {
    const lengths = [];
    for (let call = 0; call < 5; call++) {
      const text = await bridge.postMessage({ command: 'e2e_text', args: { length } });
      lengths.push(text.length);
    }
    done({ lengths, fetched });
  })().catch((failure) => done(String(failure && failure.message)))
      .finally(() => { window.fetch = fetchAsBefore; });
)";

// Large text replies (the catalog is one) once crashed the program by the second of them. They
// are fetched by the page rather than sent as script values; small ones are still values.
TEST_F(ProgramTest, LargeTextRepliesComeThroughAgainAndAgain) {
  // 10 MiB of characters, large enough to take the fetched-reply path.
  constexpr int ten_megabytes = 10 * 1024 * 1024;
  // The array supplies arguments[0], the length; the async execute appends done as the last
  // argument.
  const auto large = session->execute_async(five_texts, Json::array({ten_megabytes}));
  ASSERT_TRUE(large.has_value()) << large.error();
  // All five replies arrive at full length and each one was fetched.
  EXPECT_EQ(*large, Json({{"lengths", Json::array({ten_megabytes, ten_megabytes, ten_megabytes,
                                                   ten_megabytes, ten_megabytes})},
                          {"fetched", 5}}));
  // 1000 characters stay small enough to come as script values, so nothing is fetched.
  const auto small = session->execute_async(five_texts, Json::array({1000}));
  ASSERT_TRUE(small.has_value()) << small.error();
  EXPECT_EQ(*small,
            Json({{"lengths", Json::array({1000, 1000, 1000, 1000, 1000})}, {"fetched", 0}}));
}

// A large reply whose body cannot be fetched fails the command with the bridge's own words
// rather than answering with the marker.
TEST_F(ProgramTest, ALargeReplyThatCannotBeFetchedFailsTheCommand) {
  // fetch is replaced so every reply fetch gets an empty 404, and 2 MiB is large enough that the
  // reply must be fetched; fetch is restored in finally either way.
  const auto answer = session->execute_async(R"(
    const done = arguments[0];
    const fetchAsBefore = window.fetch;
    window.fetch = (resource, options) => String(resource).includes('/ordavin-reply/')
        ? Promise.resolve(new Response('', { status: 404 }))
        : fetchAsBefore(resource, options);
    window.webkit.messageHandlers.ordavin
        .postMessage({ command: 'e2e_text', args: { length: 2 * 1024 * 1024 } })
        .then((reply) => done({ reply: typeof reply }), (failure) => done({ failure: failure.message }))
        .finally(() => { window.fetch = fetchAsBefore; });
  )");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // The promise is rejected with the bridge's message instead of resolving with a value.
  EXPECT_EQ(*answer, Json({{"failure", "Не удалось получить ответ программы"}}));
}

TEST_F(ProgramTest, ApiRequestReachesARealServerAndComesBack) {
  // The local server answers every request with 500 and echoes the method and target in its body,
  // showing what arrived.
  testing::HttpTestServer server([](const testing::RecordedRequest& request) {
    return testing::http_response(500, "Internal Server Error", "text/html",
                                  "<h1>" + request.method + " " + request.target + "</h1>");
  });
  const Json answer = invoke("api_request", {{"method", "get"},
                                             {"path", server.origin() + "/core/health"},
                                             {"body", nullptr},
                                             {"idempotencyKey", nullptr}});
  // A 500 comes back as a value with ok false, not as an error, and the method is sent as given,
  // in lowercase.
  EXPECT_EQ(
      answer,
      Json({{"value", {{"ok", false}, {"status", 500}, {"body", "<h1>get /core/health</h1>"}}}}));
}

TEST(LocalStorage, SurvivesARestartAndTheSavedThemeIsAppliedBeforeTheScript) {
  {
    // The first program stores the dark theme.
    const Session first(E2eEnvironment::driver(), program_path(), {"--automation"});
    ASSERT_TRUE(first.execute("localStorage.setItem('ordavin.theme', 'dark')").has_value());
    // Leave through the program's own exit, as a user does, so the store is written out.
    (void)first.execute_async(
        "window.webkit.messageHandlers.ordavin.postMessage({ command: 'exit_app', args: {} });");
  }
  // A second, fresh program reads the stored state.
  const Session second(E2eEnvironment::driver(), program_path(), {"--automation"});
  ASSERT_TRUE(page_loaded(second));
  const auto theme = second.execute(
      "return [localStorage.getItem('ordavin.theme'), document.documentElement.dataset.theme]");
  ASSERT_TRUE(theme.has_value()) << theme.error();
  // Both the stored value and the applied theme are dark.
  EXPECT_EQ(*theme, Json({"dark", "dark"}));
  // Removed so later runs start with the default light theme.
  ASSERT_TRUE(second.execute("localStorage.removeItem('ordavin.theme')").has_value());
}

TEST(ExitApp, EndsTheProgramWithExitCodeZero) {
  const fs::path status_file = E2eEnvironment::exit_status_file();
  // Removes any old status so the value read below comes from this run.
  fs::remove(status_file);
  {
    const Session session(E2eEnvironment::driver(), program_path(), {"--automation"});
    // The call never settles: the program ends while it is pending.
    (void)session.execute_async(R"(
      window.webkit.messageHandlers.ordavin.postMessage({ command: 'exit_app', args: {} });
    )");
    // The exit code recorded in the status file must be zero.
    EXPECT_EQ(wait_for_exit_status(status_file), 0);
  }
}

}  // namespace
}  // namespace ordavin::e2e
