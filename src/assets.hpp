#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace ordavin {

// One file of the user interface as the build embeds it: its absolute URL path and its bytes
// as a brotli stream.
struct EmbeddedAsset {
  std::string_view path;
  std::span<const unsigned char> brotli;
};

// The assets the build packed into this executable (generated from the UI's build output).
std::span<const EmbeddedAsset> embedded_assets();

struct ServedAsset {
  std::string path;  // the map entry that answered
  std::string content_type;
  std::string bytes;  // decompressed
};

// The content type for a file, chosen by its extension.
std::string_view content_type_for(std::string_view path);
// Whether a content type is a document, which is served with the content-security policy.
bool is_document_type(std::string_view content_type);

std::expected<std::string, std::string> brotli_decompress(std::span<const unsigned char> stream);

// The static map of embedded assets, searched for a request path in this order: the path, the
// path with ".html", the path with "/index.html", then "/index.html"; every unknown path thus
// yields the user-interface document. Each fallback step goes to the debug log.
class AssetMap {
 public:
  explicit AssetMap(std::span<const EmbeddedAsset> assets) : m_assets(assets) {}

  [[nodiscard]] const EmbeddedAsset* find(std::string_view path) const;
  [[nodiscard]] std::expected<ServedAsset, std::string> serve(std::string_view request_path) const;

 private:
  [[nodiscard]] const EmbeddedAsset* look_up(std::string_view request_path) const;

  std::span<const EmbeddedAsset> m_assets;
};

}  // namespace ordavin
