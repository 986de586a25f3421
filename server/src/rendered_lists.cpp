#include "rendered_lists.hpp"

#include <zlib.h>

#include <stdexcept>

namespace ordavin::server {

namespace {

// Filters in use at once are few (a status, a period, a department); a bound keeps made-up
// filters from growing the memory.
constexpr std::size_t max_kept_lists = 64;

}  // namespace

std::string gzip_text(const std::string& text) {
  z_stream stream{};
  // 15 window bits plus 16 asks zlib for the gzip wrapper rather than the zlib one.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("cannot start gzip compression");
  }
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("gzip compression failed");
  return out;
}

std::shared_ptr<const RenderedJson> RenderedLists::get(const std::string& key,
                                                       const Render& render) {
  std::uint64_t generation = 0;
  {
    const std::lock_guard lock(m_mutex);
    if (const auto found = m_kept.find(key); found != m_kept.end()) return found->second;
    generation = m_generation;
  }
  auto rendered = std::make_shared<RenderedJson>();
  rendered->text = render();
  rendered->gzip = gzip_text(rendered->text);
  const std::lock_guard lock(m_mutex);
  if (generation == m_generation) {
    if (m_kept.size() >= max_kept_lists) m_kept.clear();
    m_kept[key] = rendered;
  }
  return rendered;
}

void RenderedLists::drop_all() {
  const std::lock_guard lock(m_mutex);
  ++m_generation;
  m_kept.clear();
}

}  // namespace ordavin::server
