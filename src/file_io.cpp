/*
 * Reads files whole and replaces files without leaving a half-written target. Writes go to a
 * PendingFile created under a random name in the target's folder, are flushed to disk and then
 * renamed over the target; any failure before that removes the temporary file in its destructor.
 * Reading and copying share read_chunk over a 64 KiB heap buffer, and read failures report whether
 * opening or reading failed.
 */
#include "file_io.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ordavin {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

constexpr std::size_t copy_chunk = 1 << 16;

// fflush only empties the C library's buffer; _commit or fsync then asks the system to put the
// data on disk before the rename makes it visible.
std::expected<void, std::string> flush_to_disk(std::FILE* file) {
  if (std::fflush(file) != 0) return std::unexpected(system_error_text(errno));
#ifdef _WIN32
  if (_commit(_fileno(file)) != 0) return std::unexpected(system_error_text(errno));
#else
  if (fsync(fileno(file)) != 0) return std::unexpected(system_error_text(errno));
#endif
  return {};
}

// A file being written beside its target. It is removed unless committed, so no failure leaves
// it behind.
class PendingFile {
 public:
  static std::expected<PendingFile, std::string> create_beside(
      const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    std::random_device random;
    int error = 0;
    // A name independent of the target's, so that a long target name cannot make it too long;
    // exclusive creation ("x"), so two writers never share one.
    for (int attempt = 0; attempt < 8; ++attempt) {
      // Two draws of the device form a 64-bit suffix, printed as 16 hex digits.
      const auto suffix = (static_cast<std::uint64_t>(random()) << 32) | random();
      std::filesystem::path path = folder / fmt::format(".ordavin-{:016x}.tmp", suffix);
      errno = 0;
      FileHandle file(std::fopen(path.c_str(), "wbx"));
      if (file) return PendingFile(std::move(path), std::move(file));
      error = errno;
      // Only a name clash retries, up to eight times; any other error ends the attempts at once.
      if (error != EEXIST) break;
    }
    // EIO is reported when no attempt set errno.
    return std::unexpected(system_error_text(error != 0 ? error : EIO));
  }

  PendingFile(PendingFile&& other) noexcept
      : m_path(std::move(other.m_path)),
        m_file(std::move(other.m_file)),
        m_committed(std::exchange(other.m_committed, true)) {}
  PendingFile& operator=(PendingFile&&) = delete;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  ~PendingFile() {
    if (m_committed) return;
    // The handle is closed before removal, since some systems refuse to remove an open file.
    m_file.reset();
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
  }

  std::expected<void, std::string> write(std::string_view bytes) {
    if (bytes.empty()) return {};
    errno = 0;
    // A short write counts as failure, with EIO when fwrite set no errno.
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) != bytes.size()) {
      return std::unexpected(system_error_text(errno != 0 ? errno : EIO));
    }
    return {};
  }

  // Puts the content on disk, closes the file and renames it over the target.
  std::expected<void, std::string> commit(const std::filesystem::path& target) {
    if (auto flushed = flush_to_disk(m_file.get()); !flushed) return flushed;
    errno = 0;
    // Released first so the handle's deleter never closes it a second time; m_committed stays
    // false, so a failed close or rename still removes the temporary path.
    const int closed = std::fclose(m_file.release());
    if (closed != 0) return std::unexpected(system_error_text(errno != 0 ? errno : EIO));
    std::error_code error;
    // Until this rename succeeds, the old target is left as it was.
    std::filesystem::rename(m_path, target, error);
    if (error) return std::unexpected(error.message());
    m_committed = true;
    return {};
  }

 private:
  PendingFile(std::filesystem::path path, FileHandle file)
      : m_path(std::move(path)), m_file(std::move(file)) {}

  std::filesystem::path m_path;
  FileHandle m_file;
  bool m_committed = false;
};

std::expected<FileHandle, std::string> open_for_reading(const std::filesystem::path& path) {
  errno = 0;
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::unexpected(system_error_text(errno != 0 ? errno : EIO));
  return file;
}

// Reads the next chunk; an empty chunk at the end of the file.
std::expected<std::string_view, std::string> read_chunk(std::FILE* file,
                                                        std::array<char, copy_chunk>& buffer) {
  errno = 0;
  const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
  // A short count alone is no error; zero bytes with the error flag set fail, and zero bytes
  // without it mark the end.
  if (got == 0 && std::ferror(file) != 0) {
    return std::unexpected(system_error_text(errno != 0 ? errno : EIO));
  }
  return std::string_view(buffer.data(), got);
}

}  // namespace

std::string system_error_text(int error) {
  return std::system_category().message(error);
}

std::expected<std::string, FileReadFailure> read_whole_file(const std::filesystem::path& path) {
  auto file = open_for_reading(path);
  if (!file) {
    return std::unexpected(FileReadFailure{.stage = FileReadFailure::Stage::opening,
                                           .message = std::move(file.error())});
  }
  std::string content;
  // Held on the heap to keep the 64 KiB buffer off the stack.
  auto buffer = std::make_unique<std::array<char, copy_chunk>>();
  for (;;) {
    auto chunk = read_chunk(file->get(), *buffer);
    if (!chunk) {
      return std::unexpected(FileReadFailure{.stage = FileReadFailure::Stage::reading,
                                             .message = std::move(chunk.error())});
    }
    if (chunk->empty()) return content;
    content.append(*chunk);
  }
}

std::expected<void, std::string> write_file_replacing(const std::filesystem::path& target,
                                                      std::string_view bytes) {
  auto pending = PendingFile::create_beside(target);
  if (!pending) return std::unexpected(std::move(pending.error()));
  if (auto written = pending->write(bytes); !written) return written;
  return pending->commit(target);
}

std::expected<void, std::string> copy_file_replacing(const std::filesystem::path& source,
                                                     const std::filesystem::path& target) {
  // The source is opened before any temporary file exists, so a missing source leaves nothing
  // behind.
  auto input = open_for_reading(source);
  if (!input) return std::unexpected(std::move(input.error()));
  auto pending = PendingFile::create_beside(target);
  if (!pending) return std::unexpected(std::move(pending.error()));
  auto buffer = std::make_unique<std::array<char, copy_chunk>>();
  for (;;) {
    auto chunk = read_chunk(input->get(), *buffer);
    if (!chunk) return std::unexpected(std::move(chunk.error()));
    if (chunk->empty()) break;
    if (auto written = pending->write(*chunk); !written) return written;
  }
  return pending->commit(target);
}

}  // namespace ordavin
