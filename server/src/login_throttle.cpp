#include "login_throttle.hpp"

namespace ordavin::server {

namespace {

// Keys kept before old ones are forgotten, so that a flood of made-up logins cannot grow the
// table without bound.
constexpr std::size_t max_tracked_keys = 10'000;

std::string account_key(const std::string& account) {
  return "account:" + account;
}
std::string address_key(const std::string& address) {
  return "address:" + address;
}

}  // namespace

std::optional<std::int64_t> LoginThrottle::wait_for(const std::string& key, std::size_t limit,
                                                    Clock::time_point now) {
  const auto found = m_failures.find(key);
  if (found == m_failures.end()) return std::nullopt;
  Failures& failures = found->second;
  while (!failures.empty() && failures.front() + m_limits.window <= now) failures.pop_front();
  if (failures.size() < limit) return std::nullopt;
  // Free again once the failure that makes the count reach the limit leaves the window.
  const auto free_at = failures[failures.size() - limit] + m_limits.window;
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(free_at - now).count();
  return std::max<std::int64_t>(seconds, 1);
}

std::optional<std::int64_t> LoginThrottle::wait_before(const std::string& account,
                                                       const std::string& address,
                                                       Clock::time_point now) {
  const std::lock_guard lock(m_mutex);
  const auto by_account = wait_for(account_key(account), m_limits.failures_per_account, now);
  const auto by_address = wait_for(address_key(address), m_limits.failures_per_address, now);
  if (by_account && by_address) return std::max(*by_account, *by_address);
  return by_account ? by_account : by_address;
}

void LoginThrottle::record_failure(const std::string& account, const std::string& address,
                                   Clock::time_point now) {
  const std::lock_guard lock(m_mutex);
  if (m_failures.size() >= max_tracked_keys) forget_old(now);
  for (const auto& key : {account_key(account), address_key(address)}) {
    m_failures[key].push_back(now);
  }
}

void LoginThrottle::record_success(const std::string& account) {
  const std::lock_guard lock(m_mutex);
  m_failures.erase(account_key(account));
}

void LoginThrottle::forget_old(Clock::time_point now) {
  std::erase_if(m_failures, [&](const auto& entry) {
    return entry.second.empty() || entry.second.back() + m_limits.window <= now;
  });
  // Still full of fresh keys: a flood from many names; start over rather than grow.
  if (m_failures.size() >= max_tracked_keys) m_failures.clear();
}

}  // namespace ordavin::server
