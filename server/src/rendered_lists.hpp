#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ordavin::server {

// A JSON answer written once and kept for many readers: its text and the same text
// gzip-compressed for clients that accept it.
struct RenderedJson {
  std::string text;
  std::string gzip;
};

// Gzip-compresses text (RFC 1952), as HTTP's "Content-Encoding: gzip" expects it.
std::string gzip_text(const std::string& text);

// Renderings of long lists, one per filter, dropped on every committed write. A rendering
// made from a read that began before a write committed is never kept: every write bumps the
// generation after its commit and before it is answered, and a rendering is kept only when
// the generation it started under is still current.
class RenderedLists {
 public:
  using Render = std::function<std::string()>;

  // The rendering for `key`, made by `render` (inside a read of its own) when none is kept.
  std::shared_ptr<const RenderedJson> get(const std::string& key, const Render& render);

  // Called after every committed write.
  void drop_all();

 private:
  std::mutex m_mutex;
  std::uint64_t m_generation = 0;
  std::map<std::string, std::shared_ptr<const RenderedJson>> m_kept;
};

}  // namespace ordavin::server
