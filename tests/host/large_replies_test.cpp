/*
 * Tests LargeReplies, which keeps a reply body and returns a marker whose ordavinReply URL, formed
 * from app::origin and path_prefix, lets take fetch that body once. Callers pass the time
 * explicitly from a fixed start, so expiry is tested without waiting. Each instance has its own
 * 32-character key, carried in every marker and embedded in its follow_script.
 */
#include "large_replies.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app_context.hpp"

namespace ordavin {
namespace {

using namespace std::chrono_literals;

// The default time_point is used as a fixed origin; only offsets from it matter.
const LargeReplies::Clock::time_point start{};

// The request path of a marker's URL.
std::string path_of(const Json& marker) {
  const auto url = marker.at("ordavinReply").get<std::string>();
  EXPECT_TRUE(url.starts_with(std::string(app::origin) + std::string(LargeReplies::path_prefix)))
      << url;
  // Strips app::origin, leaving the path form that take expects.
  return url.substr(app::origin.size());
}

TEST(LargeReplies, ServesEachBodyOnceInTheFormItWasKept) {
  LargeReplies replies;
  const Json text = replies.keep("Учёт отходов", ReplyForm::text, start);
  const Json json = replies.keep(R"({"items":[]})", ReplyForm::json, start);
  EXPECT_EQ(text.at("as"), "text");
  EXPECT_EQ(json.at("as"), "json");
  EXPECT_NE(path_of(text), path_of(json));

  // A body not served compares as an empty one.
  const ServedAsset served = replies.take(path_of(json), start + 1s).value_or(ServedAsset{});
  EXPECT_EQ(served.bytes, R"({"items":[]})");
  EXPECT_EQ(served.content_type, "application/json; charset=utf-8");
  // A second take of the same path finds nothing, because take consumes the body.
  EXPECT_FALSE(replies.take(path_of(json), start + 1s).has_value());

  const ServedAsset served_text = replies.take(path_of(text), start + 1s).value_or(ServedAsset{});
  EXPECT_EQ(served_text.bytes, "Учёт отходов");
  EXPECT_EQ(served_text.content_type, "text/plain; charset=utf-8");
}

TEST(LargeReplies, ForgetsABodyNotFetchedWithinAMinute) {
  LargeReplies replies;
  const std::string late = path_of(replies.keep("late", ReplyForm::text, start));
  // At 61s the body kept at 0 is 61 seconds old and gone, while the one kept at 30s is 31 seconds
  // old and still served.
  const std::string prompt = path_of(replies.keep("prompt", ReplyForm::text, start + 30s));
  EXPECT_FALSE(replies.take(late, start + 61s).has_value());
  EXPECT_TRUE(replies.take(prompt, start + 61s).has_value());
}

TEST(LargeReplies, AnswersNothingForPathsThatNameNoKeptBody) {
  LargeReplies replies;
  const std::string kept = path_of(replies.keep("body", ReplyForm::text, start));
  // The bare prefix, prefix plus 0, the kept path plus one character, an unrelated path, and the
  // kept path without its prefix must each match nothing.
  for (const std::string& path :
       {std::string(LargeReplies::path_prefix), std::string(LargeReplies::path_prefix) + "0",
        kept + "x", std::string("/index.html"), kept.substr(LargeReplies::path_prefix.size())}) {
    EXPECT_FALSE(replies.take(path, start).has_value()) << path;
  }
  // Failed lookups consume nothing, so the kept body is still served afterwards.
  EXPECT_TRUE(replies.take(kept, start).has_value());
}

TEST(LargeReplies, MarkersCarryTheRunsKeyWhichTheFollowScriptChecks) {
  LargeReplies replies;
  LargeReplies other;
  const auto key_of = [](LargeReplies& of) {
    return of.keep("body", ReplyForm::text, start).at("ordavinReplyKey").get<std::string>();
  };
  const std::string key = key_of(replies);
  EXPECT_EQ(key.size(), 32U);
  // Repeated keep calls on one instance reuse its key, while a separate instance gets a different
  // one.
  EXPECT_EQ(key_of(replies), key);
  EXPECT_NE(key_of(other), key);
  // The key must appear in the script inside single quotes, and another instance's key must not
  // appear at all.
  EXPECT_NE(replies.follow_script().find("'" + key + "'"), std::string::npos);
  EXPECT_EQ(replies.follow_script().find(key_of(other)), std::string::npos);
}

}  // namespace
}  // namespace ordavin
