/*
 * Keeps uploaded bytes as files in one folder under random hex names. save writes each upload to a
 * temporary name, flushes it and renames it into place; read returns a whole file; remove and
 * sweep delete files. client_file_name only cleans a name the client sent.
 */
#include "file_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "credentials.hpp"

namespace ordavin::server {

namespace {

// Owns one open file descriptor.
class FileDescriptor {
 public:
  // Takes ownership of fd; a negative value, as a failed open returns, is never closed.
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  [[nodiscard]] int get() const { return m_fd; }

 private:
  int m_fd;
};

std::string errno_text() {
  return std::strerror(errno);
}

// write may take fewer bytes than offered, so the loop drops what went and writes the rest: with
// 10 bytes and 4 written, 6 remain. An interrupted call is retried.
std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> FileStore::open() {
  std::error_code error;
  std::filesystem::create_directories(m_folder, error);
  if (!error) {
    // The mode becomes 0700 even when the folder already existed, but only when creating it raised
    // no error.
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  }
  if (error) return std::unexpected(m_folder.string() + ": " + error.message());
  return {};
}

std::expected<std::string, std::string> FileStore::save(std::string_view bytes) {
  std::string name = random_file_name();
  const auto temporary = m_folder / (".incoming-" + name);
  {
    // O_EXCL makes the open fail rather than reuse an existing file. The descriptor closes at the
    // end of the block, before the rename.
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.get() < 0) return std::unexpected(errno_text());
    auto written = write_all(file.get(), bytes);
    if (written && ::fsync(file.get()) != 0) written = std::unexpected(errno_text());
    if (!written) {
      ::unlink(temporary.c_str());
      return std::unexpected(written.error());
    }
  }
  // A rename within one folder makes the final name appear only with the complete, flushed bytes.
  // If it fails, the temporary file is removed.
  if (::rename(temporary.c_str(), (m_folder / name).c_str()) != 0) {
    const std::string text = errno_text();
    ::unlink(temporary.c_str());
    return std::unexpected(text);
  }
  FileDescriptor folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Syncing the folder persists the rename itself. A failure to open or sync the folder is
  // ignored, and the name is still returned.
  if (folder.get() >= 0) ::fsync(folder.get());
  return name;
}

std::expected<std::string, std::string> FileStore::read(const std::string& stored_name) const {
  std::ifstream in(m_folder / stored_name, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + stored_name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::unexpected("cannot read " + stored_name);
  return std::move(bytes).str();
}

void FileStore::remove(const std::string& stored_name) const {
  std::error_code ignored;
  std::filesystem::remove(m_folder / stored_name, ignored);
}

std::size_t FileStore::sweep(const std::set<std::string>& kept) const {
  std::size_t removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
    const std::string name = entry.path().filename().string();
    // Directories and other entries that are not regular files stay. A failed removal is not
    // counted, and a folder that cannot be listed yields zero.
    if (!entry.is_regular_file(error) || kept.contains(name)) continue;
    if (std::filesystem::remove(entry.path(), error)) ++removed;
  }
  return removed;
}

std::string client_file_name(std::string_view sent) {
  const auto slash = sent.find_last_of("/\\");
  // For example, C:\docs\a.pdf becomes a.pdf, while dir/ leaves nothing and falls back to
  // document.bin.
  if (slash != std::string_view::npos) sent.remove_prefix(slash + 1);
  std::string name;
  for (const char c : sent) {
    // Control characters would break the Content-Disposition header of a later download.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
  }
  if (name.empty() || name == "." || name == "..") return "document.bin";
  return name;
}

}  // namespace ordavin::server
