/*
 * Tests LoginThrottle, which counts failed logins per account and per address within a time
 * window. Through wait_before it gives the seconds a new attempt must wait, or zero when it need
 * not wait. The time is passed in by the caller, so the tests control it fully. record_success
 * clears an account's own failures. The last test runs its own server and checks that the login
 * endpoint answers 429 with Retry-After once the limits are reached.
 */
#include "login_throttle.hpp"

#include <gtest/gtest.h>

#include "api_client.hpp"

namespace ordavin::server::testing {
namespace {

using std::chrono::seconds;

TEST(LoginThrottle, AccountWaitsUntilItsFailuresLeaveTheWindow) {
  LoginThrottle throttle(
      {.failures_per_account = 3, .failures_per_address = 100, .window = seconds(60)});
  const auto start = LoginThrottle::Clock::time_point{} + seconds(1000);
  for (int i = 0; i < 3; ++i) {
    // Each check comes before the failure it precedes, so the account stays free until the third
    // failure reaches failures_per_account.
    EXPECT_FALSE(throttle.wait_before("ivanov", "10.0.0.1", start + seconds(i)));
    throttle.record_failure("ivanov", "10.0.0.1", start + seconds(i));
  }
  // Free again when the first of the three failures is a window old.
  EXPECT_EQ(throttle.wait_before("ivanov", "10.0.0.2", start + seconds(2)), 58);
  // The failures fall at 1000, 1001 and 1002 s. The oldest leaves the 60 s window at 1060 s, so
  // the wait is 58 s at 1002 s, 1 s at 1059 s and none at 1060 s. Asking from another address
  // shows that the hold is on the account.
  EXPECT_EQ(throttle.wait_before("ivanov", "10.0.0.2", start + seconds(59)), 1);
  EXPECT_FALSE(throttle.wait_before("ivanov", "10.0.0.2", start + seconds(60)));
  EXPECT_FALSE(throttle.wait_before("petrov", "10.0.0.1", start + seconds(2)))
      << "another account from the same address is not held back";
}

TEST(LoginThrottle, AddressIsHeldBackAcrossAccountsAndSuccessClearsOnlyTheAccount) {
  LoginThrottle throttle(
      {.failures_per_account = 2, .failures_per_address = 4, .window = seconds(60)});
  const auto now = LoginThrottle::Clock::time_point{} + seconds(1000);
  // One failure each from four accounts reaches failures_per_address of 4 for this address.
  for (const char* account : {"a", "b", "c", "d"})
    throttle.record_failure(account, "10.0.0.9", now);
  // An account with no failures is held because of its address, while the same account from
  // another address is not.
  EXPECT_TRUE(throttle.wait_before("e", "10.0.0.9", now));
  EXPECT_FALSE(throttle.wait_before("e", "10.0.0.8", now));

  throttle.record_failure("ivanov", "10.0.0.1", now);
  throttle.record_failure("ivanov", "10.0.0.1", now);
  EXPECT_TRUE(throttle.wait_before("ivanov", "10.0.0.2", now));
  // Clearing the account's failures is enough to let it in again.
  throttle.record_success("ivanov");
  EXPECT_FALSE(throttle.wait_before("ivanov", "10.0.0.2", now));
}

// Its own server: the failures of this test must not hold back the logins of other suites.
TEST(LoginFloods, RepeatedFailuresGet429WithRetryAfterAndAClearDetail) {
  TempDir dir;
  ServerProcess server(dir.path() / "data");
  Api api(server.port());
  const auto attempt = [&](const std::string& email, const std::string& password) {
    return api.post("auth/login", json{{"email", email}, {"password", password}});
  };
  // All five wrong passwords are answered 401.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(attempt(fixture_email("operator"), "wrong").status, 401) << i;
  }
  // Even the right password waits now: otherwise guessing could go on.
  const Reply held = attempt(fixture_email("operator"), fixture_password("operator"));
  ASSERT_EQ(held.status, 429) << held.raw;
  // Retry-After holds whole seconds. stoi throws if the header is empty or not a number.
  const int retry_after = std::stoi(header(held, "Retry-After"));
  EXPECT_GE(retry_after, 1);
  EXPECT_LE(retry_after, 60) << "the real user is not locked out for long";
  EXPECT_NE(detail_text(held.body).find("Слишком много неудачных попыток входа"), std::string::npos)
      << held.raw;
  // Five failures from this address do not yet hold back another account.
  EXPECT_EQ(attempt(fixture_email("chief"), fixture_password("chief")).status, 200)
      << "another account from the same address still signs in";

  // Fifteen more failures on made-up accounts bring this address to twenty.
  for (int i = 0; i < 15; ++i) attempt("nobody" + std::to_string(i) + "@test.local", "wrong");
  EXPECT_EQ(attempt(fixture_email("chief"), fixture_password("chief")).status, 429)
      << "twenty failures from one address hold back every account from it";
}

}  // namespace
}  // namespace ordavin::server::testing
