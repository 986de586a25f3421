#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "assets.hpp"
#include "command_args.hpp"

namespace ordavin {

// How the page reads a kept reply's body: as the text it is, or as JSON.
enum class ReplyForm : std::uint8_t { text, json };

// Command replies too large to cross the script bridge as a value (the catalog's text, a list of
// thousands of batches). Such a reply is kept here and the bridge carries only a small marker;
// the page's bridge script (`follow_script`) then fetches the body once from the application's
// own scheme. A reply that crossed as a value became a script value in the host's message
// context, which WebKit keeps, with everything it ever held, until about 10 s after the page's
// last message: the catalog's text held 37 MB of the host's memory that long.
//
// Each marker carries the run's key, so that a value a command passes on from elsewhere (a
// server's JSON) cannot pose as one. Bodies are served once; one not fetched within a minute
// (its page was reloaded) is forgotten.
class LargeReplies {
 public:
  using Clock = std::chrono::steady_clock;
  // Replies from this size on are kept rather than sent as a value.
  static constexpr std::size_t threshold_bytes = std::size_t{1} << 20U;
  static constexpr std::string_view path_prefix = "/ordavin-reply/";
  static constexpr Clock::duration max_age = std::chrono::minutes(1);

  LargeReplies();

  // Keeps a body and returns the marker the bridge carries in its place.
  Json keep(std::string body, ReplyForm form, Clock::time_point now = Clock::now());
  // The body kept under a request path, taken out; nothing for a path that names none.
  std::optional<ServedAsset> take(std::string_view path, Clock::time_point now = Clock::now());
  // The script that makes the page's bridge follow this run's markers; it runs before the page.
  [[nodiscard]] std::string follow_script() const;

  static bool is_reply_path(std::string_view path) { return path.starts_with(path_prefix); }

 private:
  struct Kept {
    std::string body;
    ReplyForm form;
    Clock::time_point kept_at;
  };

  void forget_old(Clock::time_point now);

  std::string m_key;
  std::map<std::string, Kept, std::less<>> m_kept;  // by token
};

}  // namespace ordavin
