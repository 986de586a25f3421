/*
 * Stores and reads the shared session token under one mutex; an empty string is turned into no
 * token before it is stored.
 */
#include "api_state.hpp"

#include <utility>

namespace ordavin {

void ApiState::set_token(std::optional<std::string> token) {
  if (token && token->empty()) token.reset();
  const std::scoped_lock lock(m_mutex);
  m_token = std::move(token);
}

std::optional<std::string> ApiState::token() const {
  const std::scoped_lock lock(m_mutex);
  return m_token;
}

}  // namespace ordavin
