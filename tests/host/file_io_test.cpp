/*
 * Tests the file helpers: write_file_replacing and copy_file_replacing must install the whole new
 * content or leave the earlier file untouched with no temporary file left beside it, and
 * read_whole_file must say whether opening or reading failed. Failure partway through a write is
 * forced with FileSizeLimit, which lowers RLIMIT_FSIZE for the whole process so that writing past
 * the limit fails with EFBIG. Each test works in its own TempDir, whose entries() listing shows
 * that no stray file remains.
 */
#include "file_io.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.hpp"

namespace ordavin {
namespace {

using testing::TempDir;

// Reads raw bytes; a file that cannot be opened yields an empty string, because a failed ifstream
// produces no characters.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Limits the size of any file this process writes, as a full disk or quota would; writing past
// it fails with EFBIG instead of raising SIGXFSZ. Restores both on destruction.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored before the limit is lowered; under its default action the first write past
  // the limit would kill the test process instead of failing with EFBIG. Only the soft limit
  // rlim_cur changes, so raising it back later stays within the hard limit.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Copying is disabled so that the saved limit and handler are restored exactly once.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_saved_handler);
  }

 private:
  rlimit m_saved{};
  void (*m_saved_handler)(int) = nullptr;
};

TEST(WriteFileReplacing, CreatesThenReplacesTheWholeContent) {
  const TempDir dir;
  // The Cyrillic name checks that non-ASCII paths work.
  const auto target = dir.path() / "отчёт.doc";
  ASSERT_TRUE(write_file_replacing(target, "a much longer first content"));
  // The second content (5 bytes) is shorter than the first (27), so any leftover tail from the
  // first would show in the read.
  ASSERT_TRUE(write_file_replacing(target, "short"));
  EXPECT_EQ(read_text(target), "short");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"отчёт.doc"});
}

TEST(WriteFileReplacing, GivesNoExecutePermissionEvenWhenReplacingAnExecutable) {
  const TempDir dir;
  const auto target = dir.path() / "tool";
  std::ofstream(target) << "#!/bin/sh\n";
  // owner_all gives the owner read, write and execute; the replacement must drop every execute bit
  // yet stay writable by its owner.
  std::filesystem::permissions(target, std::filesystem::perms::owner_all);
  ASSERT_TRUE(write_file_replacing(target, "data"));
  using std::filesystem::perms;
  const perms mode = std::filesystem::status(target).permissions();
  EXPECT_EQ(mode & (perms::owner_exec | perms::group_exec | perms::others_exec), perms::none);
  EXPECT_NE(mode & perms::owner_write, perms::none);
}

TEST(WriteFileReplacing, FailingMidwayLeavesTheEarlierFileAndNoTemporaryFile) {
  const TempDir dir;
  const auto target = dir.path() / "act.doc";
  const std::string earlier = "the earlier, complete document";
  ASSERT_TRUE(write_file_replacing(target, earlier));

  std::expected<void, std::string> result;
  {
    // A 4096-byte limit against 1 << 20 = 1048576 bytes forces a failure partway; the inner scope
    // lifts the limit before the checks and before TempDir cleans up.
    const FileSizeLimit limit(4096);
    result = write_file_replacing(target, std::string(1 << 20, 'x'));
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), system_error_text(EFBIG));
  EXPECT_EQ(read_text(target), earlier);
  // Only the target is listed, so any temporary file was removed after the failed write.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"act.doc"});
}

TEST(CopyFileReplacing, FailingMidwayLeavesTheEarlierCopyAndNoTemporaryFile) {
  const TempDir dir;
  const auto source = dir.path() / "big.pdf";
  const auto target = dir.path() / "stored.pdf";
  // The source is written before the limit applies, so only the copy runs into it.
  ASSERT_TRUE(write_file_replacing(source, std::string(1 << 20, 'y')));
  ASSERT_TRUE(write_file_replacing(target, "earlier copy"));

  std::expected<void, std::string> result;
  {
    const FileSizeLimit limit(4096);
    result = copy_file_replacing(source, target);
  }
  ASSERT_FALSE(result);
  EXPECT_EQ(read_text(target), "earlier copy");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.pdf", "stored.pdf"}));
}

TEST(CopyFileReplacing, CopiesEveryByteAndReportsAMissingSource) {
  const TempDir dir;
  std::string content;
  // Since 7 and 256 share no factor, i * 7 cast to char cycles through all 256 byte values,
  // including zero, across the 200000 bytes.
  for (int i = 0; i < 200000; ++i) content.push_back(static_cast<char>(i * 7));
  ASSERT_TRUE(write_file_replacing(dir.path() / "a.bin", content));
  ASSERT_TRUE(copy_file_replacing(dir.path() / "a.bin", dir.path() / "b.bin"));
  EXPECT_EQ(read_text(dir.path() / "b.bin"), content);

  const auto missing = copy_file_replacing(dir.path() / "none", dir.path() / "c.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), system_error_text(ENOENT));
  // A failed copy from a missing source must not create the target.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "c.bin"));
}

TEST(ReadWholeFile, ReadsBytesAndTellsAnOpenFailureFromAReadFailure) {
  const TempDir dir;
  // The length argument keeps the embedded zero byte; a plain literal would end at it.
  ASSERT_TRUE(write_file_replacing(dir.path() / "f", std::string("a\0b", 3)));
  EXPECT_EQ(read_whole_file(dir.path() / "f").value(), std::string("a\0b", 3));

  const auto missing = read_whole_file(dir.path() / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().stage, FileReadFailure::Stage::opening);
  EXPECT_EQ(missing.error().message, system_error_text(ENOENT));
  // A folder opens for reading here; reading it is what fails.
  const auto folder = read_whole_file(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().stage, FileReadFailure::Stage::reading);
  EXPECT_EQ(folder.error().message, system_error_text(EISDIR));
}

}  // namespace
}  // namespace ordavin
