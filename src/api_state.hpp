#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace ordavin {

// The session token store shared by every command: one optional bearer token behind a lock.
// It lives in memory only and starts empty.
class ApiState {
 public:
  // A null or empty token clears the store; any other text is stored unchanged.
  void set_token(std::optional<std::string> token);
  // A copy of the token, taken under the lock, so a request keeps the token it started with.
  [[nodiscard]] std::optional<std::string> token() const;

 private:
  mutable std::mutex m_mutex;
  std::optional<std::string> m_token;
};

}  // namespace ordavin
