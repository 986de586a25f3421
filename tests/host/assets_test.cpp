/*
 * Tests AssetMap, which holds Brotli-compressed embedded files by path and serves their
 * decompressed bytes with a content type. The fixture compresses five small files when it is
 * constructed. It also routes the debug log into a vector, so each test can count the notes that
 * serve writes when it falls back from a request to another candidate path. The parameterised
 * lookup cases trace that fallback chain. Separate tests cover the decompressor on bad streams and
 * the mapping from file extension to content type.
 */
#include "assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

#include "log.hpp"

namespace ordavin {
namespace {

std::vector<unsigned char> compress(std::string_view text) {
  // The buffer is sized to the encoder's worst case plus some headroom. size goes in as the
  // capacity and comes back as the number of bytes written, which the resize then keeps.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  const bool done = BrotliEncoderCompress(
      BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  // This is EXPECT rather than ASSERT because gtest's fatal assertions only work in functions that
  // return void.
  EXPECT_TRUE(done);
  out.resize(size);
  return out;
}

class AssetMapTest : public ::testing::Test {
 protected:
  AssetMapTest() {
    // Only debug-level messages are kept, because the lookup tests count exactly those notes.
    set_log_sink([this](LogLevel level, std::string_view message) {
      if (level == LogLevel::debug) debug_lines.emplace_back(message);
    });
  }
  ~AssetMapTest() override {
    // Swaps in a no-op sink, so that no later log call can reach this fixture's vector after the
    // fixture is destroyed.
    set_log_sink([](LogLevel, std::string_view) {});
  }

  const std::vector<unsigned char> index = compress("<!doctype html><title>index</title>");
  const std::vector<unsigned char> script = compress("console.log('ui');");
  const std::vector<unsigned char> about = compress("<p>about</p>");
  const std::vector<unsigned char> docs = compress("<p>docs</p>");
  const std::vector<unsigned char> icon = compress("<svg/>");
  // Members initialise in declaration order, so the compressed vectors must come before entries,
  // and entries must come before map.
  const std::vector<EmbeddedAsset> entries{{.path = "/index.html", .brotli = index},
                                           {.path = "/assets/index-Ab12.js", .brotli = script},
                                           {.path = "/about.html", .brotli = about},
                                           {.path = "/docs/index.html", .brotli = docs},
                                           {.path = "/favicon.svg", .brotli = icon}};
  const AssetMap map{entries};
  std::vector<std::string> debug_lines;
};

struct LookupCase {
  std::string request;
  std::string served_path;
  std::string content_type;
  std::size_t fallback_notes;
};

std::ostream& operator<<(std::ostream& out, const LookupCase& c) {
  return out << c.request;
}

class AssetLookup : public AssetMapTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(AssetLookup, FollowsTheLookupOrderAndNotesEachFallback) {
  const auto& c = GetParam();
  const auto served = map.serve(c.request);
  ASSERT_TRUE(served.has_value()) << served.error();
  EXPECT_EQ(served->path, c.served_path);
  EXPECT_EQ(served->content_type, c.content_type);
  EXPECT_EQ(debug_lines.size(), c.fallback_notes);
}

// Trace for "/batches/17": the exact path, "/batches/17.html" and "/batches/17/index.html" all
// miss, so serve ends at "/index.html" after three notes. "/about" stops at its ".html" form after
// one note, and "/docs", "/docs/" and "/" each reach an index page after two. A missing asset
// under /assets also falls back to the index, and the content type follows the served path, not
// the request.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetLookup,
    ::testing::Values(LookupCase{"/index.html", "/index.html", "text/html; charset=utf-8", 0},
                      LookupCase{"/assets/index-Ab12.js", "/assets/index-Ab12.js",
                                 "text/javascript; charset=utf-8", 0},
                      LookupCase{"/favicon.svg", "/favicon.svg", "image/svg+xml", 0},
                      LookupCase{"/about", "/about.html", "text/html; charset=utf-8", 1},
                      LookupCase{"/docs", "/docs/index.html", "text/html; charset=utf-8", 2},
                      LookupCase{"/docs/", "/docs/index.html", "text/html; charset=utf-8", 2},
                      LookupCase{"/", "/index.html", "text/html; charset=utf-8", 2},
                      LookupCase{"/batches/17", "/index.html", "text/html; charset=utf-8", 3},
                      LookupCase{"/assets/missing.js", "/index.html", "text/html; charset=utf-8",
                                 3}));

TEST_F(AssetMapTest, ServesTheDecompressedBytes) {
  const auto served = map.serve("/assets/index-Ab12.js");
  ASSERT_TRUE(served.has_value()) << served.error();
  EXPECT_EQ(served->bytes, "console.log('ui');");
}

TEST_F(AssetMapTest, NamesTheMissingPathsInTheDebugLog) {
  ASSERT_TRUE(map.serve("/batches/17").has_value());
  ASSERT_EQ(debug_lines.size(), 3U);
  EXPECT_NE(debug_lines[0].find("/batches/17.html"), std::string::npos);
  EXPECT_NE(debug_lines[1].find("/batches/17/index.html"), std::string::npos);
  EXPECT_NE(debug_lines[2].find("/index.html"), std::string::npos);
}

// With no "/index.html" entry the last fallback has nothing to serve, so an unknown path yields an
// error.
TEST(AssetMap, WithoutAnIndexAnUnknownPathIsAnError) {
  const auto script = compress("x");
  const std::vector<EmbeddedAsset> entries{{.path = "/a.js", .brotli = script}};
  EXPECT_FALSE(AssetMap(entries).serve("/b").has_value());
}

TEST(BrotliDecompress, RejectsTruncatedAndCorruptStreams) {
  auto stream = compress(std::string(5000, 'x') + "end");
  ASSERT_EQ(brotli_decompress(stream).value_or(""), std::string(5000, 'x') + "end");
  // Dropping the last two bytes of the stream must make decompression fail outright rather than
  // return the partial text.
  const std::vector<unsigned char> truncated(stream.begin(), stream.end() - 2);
  EXPECT_FALSE(brotli_decompress(truncated).has_value());
  const std::vector<unsigned char> garbage{0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(brotli_decompress(garbage).has_value());
}

struct TypeCase {
  std::string path;
  std::string type;
};

std::ostream& operator<<(std::ostream& out, const TypeCase& c) {
  return out << c.path;
}

class ContentType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, FollowsTheFileKind) {
  EXPECT_EQ(content_type_for(GetParam().path), GetParam().type);
}

// Extensions match regardless of case. A dot in a folder name, or an extension that is not listed,
// gives the generic binary type.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentType,
    ::testing::Values(TypeCase{"/index.html", "text/html; charset=utf-8"},
                      TypeCase{"/assets/x-1.JS", "text/javascript; charset=utf-8"},
                      TypeCase{"/assets/x-1.css", "text/css; charset=utf-8"},
                      TypeCase{"/favicon.svg", "image/svg+xml"},
                      TypeCase{"/assets/font.woff2", "font/woff2"},
                      TypeCase{"/assets/logo.png", "image/png"},
                      TypeCase{"/data.json", "application/json"},
                      TypeCase{"/assets.d/noextension", "application/octet-stream"},
                      TypeCase{"/archive.bin", "application/octet-stream"}));

}  // namespace
}  // namespace ordavin
