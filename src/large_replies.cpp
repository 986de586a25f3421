#include "large_replies.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <array>
#include <stdexcept>
#include <utility>

#include "app_context.hpp"

namespace ordavin {
namespace {

// A random text of 32 hexadecimal digits.
std::string random_token() {
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::array<char, (bytes.size() * 2) + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return {hex.data(), bytes.size() * 2};
}

// The first token of the process: libsodium's random source is set up before it is drawn from.
std::string first_random_token() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  return random_token();
}

// Follows a marker of this run's key to its body; a failed fetch rejects the command's promise
// with a text of its own. It wraps postMessage on the handlers' prototype before any script of
// the page runs: the handler object itself is a wrapper that the engine may collect and make
// anew, losing whatever was set on it.
constexpr std::string_view follow_template = R"((() => {{
  const handler = window.webkit?.messageHandlers?.{handler};
  if (!handler) return;
  const prototype = Object.getPrototypeOf(handler);
  const post = prototype.postMessage;
  const follow = async (reply) => {{
    if (reply === null || typeof reply !== 'object' || reply.ordavinReplyKey !== '{key}') {{
      return reply;
    }}
    const response = await fetch(reply.ordavinReply, {{ cache: 'no-store' }}).catch(() => null);
    if (!response || !response.ok) throw new Error({failure});
    return reply.as === 'json' ? response.json() : response.text();
  }};
  prototype.postMessage = function (message) {{
    const answer = post.call(this, message);
    return answer instanceof Promise ? answer.then(follow) : answer;
  }};
}})();)";

}  // namespace

LargeReplies::LargeReplies() : m_key(first_random_token()) {}

Json LargeReplies::keep(std::string body, ReplyForm form, Clock::time_point now) {
  forget_old(now);
  std::string token = random_token();
  const std::string url = fmt::format("{}{}{}", app::origin, path_prefix, token);
  m_kept.emplace(std::move(token), Kept{.body = std::move(body), .form = form, .kept_at = now});
  return {{"ordavinReply", url},
          {"ordavinReplyKey", m_key},
          {"as", form == ReplyForm::json ? "json" : "text"}};
}

std::optional<ServedAsset> LargeReplies::take(std::string_view path, Clock::time_point now) {
  forget_old(now);
  if (!is_reply_path(path)) return std::nullopt;
  const auto found = m_kept.find(path.substr(path_prefix.size()));
  if (found == m_kept.end()) return std::nullopt;
  ServedAsset served{.path = std::string(path),
                     .content_type = found->second.form == ReplyForm::json
                                         ? "application/json; charset=utf-8"
                                         : "text/plain; charset=utf-8",
                     .bytes = std::move(found->second.body)};
  m_kept.erase(found);
  return served;
}

std::string LargeReplies::follow_script() const {
  return fmt::format(follow_template, fmt::arg("handler", app::bridge_handler),
                     fmt::arg("key", m_key),
                     fmt::arg("failure", Json("Не удалось получить ответ программы").dump()));
}

void LargeReplies::forget_old(Clock::time_point now) {
  std::erase_if(m_kept, [now](const auto& entry) { return now - entry.second.kept_at > max_age; });
}

}  // namespace ordavin
