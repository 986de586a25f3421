#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ordavin::testing {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

  // The names in the folder itself, sorted.
  [[nodiscard]] std::vector<std::string> entries() const { return entries_of(m_path); }

  static std::vector<std::string> entries_of(const std::filesystem::path& folder);

 private:
  std::filesystem::path m_path;
};

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace ordavin::testing
