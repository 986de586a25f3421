/*
 * Gives each test a private scratch folder. The constructor creates a uniquely named folder with
 * mkdtemp under the system temp path and throws if that fails. The destructor deletes the whole
 * tree and ignores errors. Copying is deleted, so exactly one object removes the folder.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ordavin::testing {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp fills in the trailing XXXXXX in place, which is why the pattern becomes m_path
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "ordavin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }

  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

  // The names in the folder itself, sorted.
  [[nodiscard]] std::vector<std::string> entries() const { return entries_of(m_path); }

  static std::vector<std::string> entries_of(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
  }

 private:
  std::filesystem::path m_path;
};

}  // namespace ordavin::testing
