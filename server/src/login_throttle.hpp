#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace ordavin::server {

// Counts failed sign-ins per account and per client address over a sliding window. A key with
// too many recent failures must wait until the oldest of them leaves the window, so guessing
// passwords costs time while the real user is held back for at most one window.
class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    std::size_t failures_per_account = 5;
    std::size_t failures_per_address = 20;
    std::chrono::seconds window{60};
  };

  LoginThrottle() = default;
  explicit LoginThrottle(Limits limits) : m_limits(limits) {}

  // Seconds to wait before the next attempt for this account or address, or nothing when it
  // may go ahead.
  std::optional<std::int64_t> wait_before(const std::string& account, const std::string& address,
                                          Clock::time_point now = Clock::now());
  void record_failure(const std::string& account, const std::string& address,
                      Clock::time_point now = Clock::now());
  // A successful sign-in clears the account's failures (not the address's).
  void record_success(const std::string& account);

 private:
  using Failures = std::deque<Clock::time_point>;
  std::optional<std::int64_t> wait_for(const std::string& key, std::size_t limit,
                                       Clock::time_point now);
  void forget_old(Clock::time_point now);

  Limits m_limits;
  std::mutex m_mutex;
  std::unordered_map<std::string, Failures> m_failures;
};

}  // namespace ordavin::server
