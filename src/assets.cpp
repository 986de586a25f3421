/*
 * Serves the user interface from assets embedded in the executable as brotli streams.
 * AssetMap::look_up resolves a request path to a stored entry through a chain of fallbacks.
 * brotli_decompress then inflates that entry's bytes in full. The content type comes from the
 * extension of the matched entry's path, not of the requested one. Lookups are linear scans of the
 * span, so the first entry with a matching path wins. The map only borrows the span it is given.
 */
#include "assets.hpp"

#include <brotli/decode.h>
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "log.hpp"
#include "text/ascii.hpp"

namespace ordavin {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};

// Takes the text after the last dot, but only when that dot lies in the final path segment. For
// example, "/app.JS" gives "js", while "/a.b/file" gives an empty string.
std::string lower_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return ascii_lower(path.substr(dot + 1));
}

// Both "/docs" and "/docs/" become "/docs/index.html", with no doubled slash.
std::string joined_index(std::string_view path) {
  return path.ends_with('/') ? fmt::format("{}index.html", path)
                             : fmt::format("{}/index.html", path);
}

}  // namespace

// The extension is lowercased before the search, so "/x.PNG" matches png. A missing or unknown
// extension gets application/octet-stream.
std::string_view content_type_for(std::string_view path) {
  struct Kind {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array kinds{
      Kind{.extension = "html", .type = "text/html; charset=utf-8"},
      Kind{.extension = "htm", .type = "text/html; charset=utf-8"},
      Kind{.extension = "js", .type = "text/javascript; charset=utf-8"},
      Kind{.extension = "mjs", .type = "text/javascript; charset=utf-8"},
      Kind{.extension = "css", .type = "text/css; charset=utf-8"},
      Kind{.extension = "json", .type = "application/json"},
      Kind{.extension = "map", .type = "application/json"},
      Kind{.extension = "svg", .type = "image/svg+xml"},
      Kind{.extension = "png", .type = "image/png"},
      Kind{.extension = "jpg", .type = "image/jpeg"},
      Kind{.extension = "jpeg", .type = "image/jpeg"},
      Kind{.extension = "gif", .type = "image/gif"},
      Kind{.extension = "webp", .type = "image/webp"},
      Kind{.extension = "ico", .type = "image/x-icon"},
      Kind{.extension = "woff", .type = "font/woff"},
      Kind{.extension = "woff2", .type = "font/woff2"},
      Kind{.extension = "ttf", .type = "font/ttf"},
      Kind{.extension = "otf", .type = "font/otf"},
      Kind{.extension = "wasm", .type = "application/wasm"},
      Kind{.extension = "txt", .type = "text/plain; charset=utf-8"},
  };
  const std::string extension = lower_extension(path);
  const auto* kind = std::ranges::find(kinds, extension, &Kind::extension);
  return kind == kinds.end() ? "application/octet-stream" : kind->type;
}

// Only the prefix is compared, so any charset parameter is accepted; the comparison is
// case-sensitive.
bool is_document_type(std::string_view content_type) {
  return content_type.starts_with("text/html");
}

// Decodes the whole stream into one string, through a 64 KiB output chunk reused on each pass.
std::expected<std::string, std::string> brotli_decompress(std::span<const unsigned char> stream) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::unexpected(std::string("cannot create a brotli decoder"));
  std::string out;
  std::array<std::uint8_t, 65536> chunk{};
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = stream.size();
  while (true) {
    std::uint8_t* next_out = chunk.data();
    std::size_t available_out = chunk.size();
    const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    // Keeps whatever the decoder produced before the result is examined, including on the final
    // pass.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // The chunk filled up; the loop decodes the rest into a fresh chunk.
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // All input was consumed before the stream's end marker, so the stream is cut short.
        return std::unexpected(std::string("truncated brotli stream"));
      default:
        return std::unexpected(
            fmt::format("corrupt brotli stream: {}",
                        BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))));
    }
  }
}

const EmbeddedAsset* AssetMap::find(std::string_view path) const {
  const auto it = std::ranges::find(m_assets, path, &EmbeddedAsset::path);
  return it == m_assets.end() ? nullptr : &*it;
}

const EmbeddedAsset* AssetMap::look_up(std::string_view request_path) const {
  // For example, "/about" tries "/about", then "/about.html", then "/about/index.html", and
  // finally "/index.html".
  if (const auto* asset = find(request_path)) return asset;
  const std::string with_html = fmt::format("{}.html", request_path);
  log_debug(fmt::format("asset {} not found, trying {}", request_path, with_html));
  if (const auto* asset = find(with_html)) return asset;
  const std::string with_index = joined_index(request_path);
  log_debug(fmt::format("asset {} not found, trying {}", with_html, with_index));
  if (const auto* asset = find(with_index)) return asset;
  log_debug(fmt::format("asset {} not found, serving /index.html", with_index));
  return find("/index.html");
}

std::expected<ServedAsset, std::string> AssetMap::serve(std::string_view request_path) const {
  const EmbeddedAsset* asset = look_up(request_path);
  // Null comes back only when "/index.html" is missing as well.
  if (asset == nullptr) {
    return std::unexpected(fmt::format("no asset for {} and no /index.html", request_path));
  }
  auto bytes = brotli_decompress(asset->brotli);
  if (!bytes) return std::unexpected(fmt::format("asset {}: {}", asset->path, bytes.error()));
  // The type comes from the matched entry, so an unknown path that falls back to "/index.html" is
  // served as HTML.
  return ServedAsset{.path = std::string(asset->path),
                     .content_type = std::string(content_type_for(asset->path)),
                     .bytes = std::move(*bytes)};
}

}  // namespace ordavin
