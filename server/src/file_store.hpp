#pragma once

#include <expected>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace ordavin::server {

// Uploaded files kept under names the server chooses, never under a name a client sent, so
// that no upload can reach outside the folder or replace another file.
class FileStore {
 public:
  explicit FileStore(std::filesystem::path folder) : m_folder(std::move(folder)) {}

  // Creates the folder; fails with a text when it cannot be created.
  std::expected<void, std::string> open();

  // Writes the bytes durably (temporary file, fsync, rename, fsync of the folder) and returns
  // the stored name.
  std::expected<std::string, std::string> save(std::string_view bytes);
  [[nodiscard]] std::expected<std::string, std::string> read(const std::string& stored_name) const;
  void remove(const std::string& stored_name) const;

  // Removes every file of the folder that `kept` does not name: uploads whose record never
  // committed and temporary files of interrupted writes. Call before serving. Returns how many
  // files went.
  [[nodiscard]] std::size_t sweep(const std::set<std::string>& kept) const;

 private:
  std::filesystem::path m_folder;
};

// The name a client gave a file, reduced to its final component; "document.bin" when nothing
// usable remains.
std::string client_file_name(std::string_view sent);

}  // namespace ordavin::server
