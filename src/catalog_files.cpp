/*
 * Finds the catalog file among candidate paths and returns its gzip content as UTF-8 text.
 * catalog_candidates builds the ordered list from an optional development root and the
 * executable's folder. load_fkko_catalog reads the first existing file whole through
 * read_whole_file and passes the bytes to gunzip_text, which inflates every gzip member and checks
 * the result. register_catalog_commands exposes this as a task command whose text becomes a JSON
 * string.
 */
#include "catalog_files.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "file_io.hpp"
#include "text/utf8.hpp"
#include "utf8_text.hpp"

namespace ordavin {
namespace {

constexpr std::string_view full_catalog = "fkko_ordavin.json.gz";
constexpr std::string_view operator_catalog = "fkko_operator.json.gz";

// Windows bits of 15 plus 16: accept only a gzip wrapper, not raw or zlib streams.
constexpr int gzip_window_bits = 16 + MAX_WBITS;
// The gzip trailer's size field gives the text's length; trusted only up to this many times
// the compressed size, since the field is not checked until the end.
constexpr std::size_t max_reserve_ratio = 64;

struct InflateEnd {
  void operator()(z_stream* stream) const noexcept { inflateEnd(stream); }
};

// The starting output size for gunzip_text, read from the little-endian length in the last four
// bytes. Input shorter than 18 bytes, the smallest a gzip member can be, gets its own length. The
// field is capped by max_reserve_ratio: 1,000 compressed bytes claiming 10,000,000 reserve only
// 64,000, and the buffer grows later if needed.
std::size_t size_hint(std::string_view compressed) {
  if (compressed.size() < 18) return compressed.size();
  std::uint32_t size = 0;
  for (int i = 0; i < 4; ++i) {
    size |= static_cast<std::uint32_t>(
                static_cast<unsigned char>(compressed[compressed.size() - 4 + i]))
            << (8 * i);
  }
  return std::min<std::size_t>(size, compressed.size() * max_reserve_ratio);
}

std::string zlib_error(const z_stream& stream, int code) {
  return stream.msg != nullptr ? std::string(stream.msg) : std::string(zError(code));
}

std::string catalog_error(std::string_view what, const std::filesystem::path& path,
                          std::string_view error) {
  return fmt::format("Не удалось {} {}: {}", what, lossy_path_text(path), error);
}

}  // namespace

std::vector<std::filesystem::path> catalog_candidates(
    const std::optional<std::string>& dev_root,
    const std::optional<std::filesystem::path>& executable) {
  std::vector<std::filesystem::path> candidates;
  // An unset or empty root adds no candidates; with root /src the first try is
  // /src/resources/fkko_ordavin.json.gz.
  if (dev_root && !dev_root->empty()) {
    const std::filesystem::path root(*dev_root);
    candidates.push_back(root / "resources" / full_catalog);
    candidates.push_back(root / "resources" / operator_catalog);
    candidates.push_back(root / ".." / "public" / full_catalog);
    candidates.push_back(root / ".." / "public" / operator_catalog);
  }
  // A bare file name has no parent path, and then no folder candidates are added.
  if (executable && executable->has_parent_path()) {
    const std::filesystem::path folder = executable->parent_path();
    candidates.push_back(folder / "resources" / full_catalog);
    candidates.push_back(folder / "resources" / operator_catalog);
    candidates.push_back(folder / operator_catalog);
  }
  return candidates;
}

std::vector<std::filesystem::path> catalog_candidates(const Platform& platform) {
  std::optional<std::string> dev_root;
  const std::string variable(catalog_dev_root_variable);
  // A value that is not valid UTF-8 is treated as if the variable were unset.
  if (const char* value = std::getenv(variable.c_str()); value != nullptr && is_valid_utf8(value)) {
    dev_root = value;
  }
  std::optional<std::filesystem::path> executable;
  if (auto path = platform.executable_path()) executable = std::move(*path);
  return catalog_candidates(dev_root, executable);
}

std::expected<std::string, std::string> gunzip_text(std::string_view compressed) {
  z_stream stream{};
  if (const int code = inflateInit2(&stream, gzip_window_bits); code != Z_OK) {
    return std::unexpected(zlib_error(stream, code));
  }
  // From here on every return, success or error, calls inflateEnd through the guard.
  const std::unique_ptr<z_stream, InflateEnd> guard(&stream);
  // zlib takes a non-const input pointer but does not write through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());

  // At least 4096 bytes, so a tiny or understated hint still starts with a usable buffer.
  std::string text(std::max<std::size_t>(size_hint(compressed), 4096), '\0');
  std::size_t produced = 0;
  for (;;) {
    // Doubles only once the previous call filled the buffer; the output pointer is set again on
    // every pass because resize may move the data.
    if (produced == text.size()) text.resize(text.size() * 2);
    stream.next_out = reinterpret_cast<Bytef*>(text.data() + produced);
    // avail_out is a 32-bit count, so one call is offered at most UINT32_MAX bytes even when the
    // buffer is larger.
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(text.size() - produced, UINT32_MAX));
    const uInt room = stream.avail_out;
    const int code = inflate(&stream, Z_NO_FLUSH);
    // Counted before the return code is examined, so output from a final or failing call is still
    // included.
    produced += room - stream.avail_out;
    if (code == Z_STREAM_END) {
      if (stream.avail_in == 0) break;
      // Another gzip member follows: its text continues this one's.
      if (const int reset = inflateReset(&stream); reset != Z_OK) {
        return std::unexpected(zlib_error(stream, reset));
      }
      continue;
    }
    // No input is left and no stream end was reached, so the data stops partway through a member.
    if (code == Z_BUF_ERROR && stream.avail_in == 0) {
      return std::unexpected("unexpected end of the compressed stream");
    }
    // Z_BUF_ERROR while input remains is not a failure here; the loop simply runs again.
    if (code != Z_OK && code != Z_BUF_ERROR) return std::unexpected(zlib_error(stream, code));
  }
  text.resize(produced);
  if (!is_valid_utf8(text)) return std::unexpected("the text is not valid UTF-8");
  return text;
}

std::expected<std::string, std::string> load_fkko_catalog(
    const std::vector<std::filesystem::path>& candidates) {
  for (const std::filesystem::path& path : candidates) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A path whose status cannot be read, or that does not exist, is skipped for the next
    // candidate.
    if (error || !std::filesystem::exists(status)) continue;
    // A folder can be opened for reading on some systems; it is no catalog file either way.
    if (std::filesystem::is_directory(status)) {
      return std::unexpected(catalog_error(
          "открыть", path, std::make_error_code(std::errc::is_a_directory).message()));
    }
    auto compressed = read_whole_file(path);
    if (!compressed) {
      // A file that opened but broke off while being read is a damaged catalog, not a locked one.
      const bool opened = compressed.error().stage == FileReadFailure::Stage::reading;
      return std::unexpected(
          catalog_error(opened ? "распаковать" : "открыть", path, compressed.error().message));
    }
    auto text = gunzip_text(*compressed);
    if (!text) return std::unexpected(catalog_error("распаковать", path, text.error()));
    return text;
  }
  // Reached only when the list is empty or none of its paths exists.
  return std::unexpected("Файл справочника ФККО не найден");
}

void register_catalog_commands(CommandTable& table, const Platform& platform) {
  // The lambda holds platform by reference, so the platform must outlive the table; the candidate
  // list and environment are read again on every call.
  table.add("load_fkko_catalog", RunsOn::task, [&platform]() -> CommandResult {
    auto text = load_fkko_catalog(catalog_candidates(platform));
    if (!text) return std::unexpected(std::move(text.error()));
    return Json(std::move(*text));
  });
}

}  // namespace ordavin
