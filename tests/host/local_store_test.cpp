/*
 * Tests the local document store. Pure helpers turn batch codes, document kinds and file names
 * into stored names, extensions and save-dialog filters. The LocalStoreTest cases run folder
 * creation, saving, copying, exporting and opening against a FakePlatform whose user data
 * directory lies inside a TempDir, and they check both the returned paths and the files on disk.
 * Every stored file is expected under data/ru.ordavin.desktop/Ordavin. Platform calls are observed
 * through FakePlatform's recorded save_requests and opened list, and each test prepares the dialog
 * and launcher answers it needs.
 */
#include "local_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_platform.hpp"
#include "file_io.hpp"
#include "support/temp_dir.hpp"

namespace ordavin {
namespace {

using testing::FakePlatform;
using testing::TempDir;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Codes of ASCII letters, digits and '-' come back unchanged. Otherwise each unaccepted character
// becomes '_', then '_' and an 8-digit lowercase hex hash are appended; for example "a_b.c d"
// gives "a_b_c_d_" plus the hash, and the empty code gives "batch_" plus the hash.
TEST(SanitizeBatchCode, KeepsAnUnchangedCodeAndHashesAChangedOne) {
  const struct {
    std::string code;
    std::string mapped_prefix;
    bool hashed;
  } cases[] = {
      {.code = "P-12", .mapped_prefix = "P-12", .hashed = false},
      {.code = "abcXYZ-0189", .mapped_prefix = "abcXYZ-0189", .hashed = false},
      {.code = "П-12/3", .mapped_prefix = "_-12_3_", .hashed = true},
      {.code = "a_b.c d", .mapped_prefix = "a_b_c_d_", .hashed = true},
      {.code = "a\\b", .mapped_prefix = "a_b_", .hashed = true},
      {.code = "", .mapped_prefix = "batch_", .hashed = true},
      // One Cyrillic letter is one character, so one "_".
      {.code = "Ёж", .mapped_prefix = "___", .hashed = true},
  };
  for (const auto& c : cases) {
    const std::string name = sanitize_batch_code(c.code);
    SCOPED_TRACE("code: " + c.code + ", name: " + name);
    // Unchanged codes must match exactly, with no hash appended.
    if (!c.hashed) {
      EXPECT_EQ(name, c.mapped_prefix);
      continue;
    }
    // A hashed name is its mapped prefix followed by exactly 8 characters from 0-9a-f.
    ASSERT_TRUE(name.starts_with(c.mapped_prefix));
    const std::string hash = name.substr(c.mapped_prefix.size());
    EXPECT_EQ(hash.size(), 8U);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The same code must give the same name on every call, because stored documents are found
    // again by it.
    EXPECT_EQ(sanitize_batch_code(c.code), name) << "the name must be stable";
  }
}

// Several of these codes share one mapped form, for example П12, Б12 and .12 all start "_12", so
// only the hash can keep their names apart; "batch" and "" check the empty-code default.
TEST(SanitizeBatchCode, NeverGivesTwoDistinctCodesOneName) {
  const std::vector<std::string> codes = {"П12",    "Б12",     "_12",   ".12", " 12",
                                          "12",     "batch",   "",      "Ж",   "Я",
                                          "П-12/3", "П-12\\3", "Б-12/3"};
  // Compares every pair once: 13 codes give 78 pairs.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    for (std::size_t j = i + 1; j < codes.size(); ++j) {
      EXPECT_NE(sanitize_batch_code(codes[i]), sanitize_batch_code(codes[j]))
          << codes[i] << " and " << codes[j];
    }
  }
}

// Matching is exact: a different case or a trailing space falls back to документ, as does any
// unknown kind.
TEST(DocKindWord, MapsExactlyTheTwoKnownKinds) {
  const std::pair<std::string, std::string> cases[] = {
      {"reception_act", "акт"},   {"confirming", "подтверждение"},
      {"Confirming", "документ"}, {"confirming ", "документ"},
      {"", "документ"},           {"other", "документ"},
  };
  for (const auto& [kind, word] : cases) EXPECT_EQ(doc_kind_word(kind), word) << "kind: " << kind;
}

// The extension is the text after the last dot, compared lower-cased, so report.2026.pdf is PDF
// and "name." with an empty extension gets no filter; Word accepts both doc and docx.
TEST(ExportFilter, ChoosesTheFilterByLowerCasedExtension) {
  const struct {
    std::string file_name;
    std::optional<std::string> filter;
    std::vector<std::string> extensions;
  } cases[] = {
      {.file_name = "Отчёт.XLSX", .filter = "Excel", .extensions = {"xlsx"}},
      {.file_name = "a.csv", .filter = "Таблица", .extensions = {"csv"}},
      {.file_name = "report.2026.pdf", .filter = "PDF", .extensions = {"pdf"}},
      {.file_name = "act.doc", .filter = "Word", .extensions = {"doc", "docx"}},
      {.file_name = "act.DocX", .filter = "Word", .extensions = {"doc", "docx"}},
      // Without a dot the whole name is the extension.
      {.file_name = "pdf", .filter = "PDF", .extensions = {"pdf"}},
      {.file_name = "report", .filter = std::nullopt, .extensions = {}},
      {.file_name = "archive.zip", .filter = std::nullopt, .extensions = {}},
      {.file_name = "name.", .filter = std::nullopt, .extensions = {}},
  };
  for (const auto& c : cases) {
    const auto filter = export_filter(c.file_name);
    EXPECT_EQ(filter ? std::optional(filter->name) : std::nullopt, c.filter) << c.file_name;
    EXPECT_EQ(filter ? filter->extensions : std::vector<std::string>{}, c.extensions)
        << c.file_name;
  }
}

TEST(StoredFileName, TakesTheFinalComponentOrTheDefault) {
  const std::pair<std::string, std::string> cases[] = {
      {"../../x.doc", "x.doc"},
      {R"(C:\Users\a\акт.doc)", "акт.doc"},
      {"dir/sub\\name.pdf", "name.pdf"},
      {"", "document.bin"},
      {"/", "document.bin"},
      {"C:", "document.bin"},
      {"C:act.doc", "act.doc"},
      {"a/..", "document.bin"},
      {"..", "document.bin"},
      {"a/", "document.bin"},
      {"a/.", "document.bin"},
      {"\xff.doc", "document.bin"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(stored_file_name(in), out) << "input: " << in;
}

// Unlike export_filter, case is kept (JPG). No dot, or only a leading dot as in .profile, gives
// bin; a trailing dot gives an empty string; dots in folder names are ignored.
TEST(SourceExtension, FollowsTheLastDotOfTheFinalComponent) {
  const std::pair<std::string, std::string> cases[] = {
      {"/tmp/scan.JPG", "JPG"}, {"/tmp/a.tar.gz", "gz"}, {"/tmp/README", "bin"},
      {"/tmp/.profile", "bin"}, {"/tmp/name.", ""},      {"/tmp/dir.d/file", "bin"},
      {"/tmp/x.\xff", "bin"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(source_extension(in), out) << "input: " << in;
}

class LocalStoreTest : public ::testing::Test {
 protected:
  // Points the platform's data folder into the temp directory, so folders the store creates land
  // there.
  LocalStoreTest() { m_platform.data_dir = m_dir.path() / "data"; }

  // Expected base folder for everything the store writes.
  [[nodiscard]] std::filesystem::path ordavin_folder() const {
    return m_dir.path() / "data" / "ru.ordavin.desktop" / "Ordavin";
  }

  TempDir m_dir;
  FakePlatform m_platform;
};

// Absolute paths, a backslash root, drive forms and any ".." are refused; a\..\b is refused even
// though it would resolve inside the folder.
TEST_F(LocalStoreTest, AppDataSubdirRefusesEveryWayOutOfTheOrdavinFolder) {
  const std::string refused[] = {"/etc", "\\x",     "C:",       "C:docs",
                                 "..",   "a/../..", "a\\..\\b", "../acts"};
  for (const auto& subfolder : refused) {
    const auto folder = app_data_subdir(m_platform, subfolder);
    ASSERT_FALSE(folder) << subfolder;
    EXPECT_TRUE(folder.error().starts_with("Не удалось создать каталог: ")) << folder.error();
  }
  // Refusal happens before any folder is created, including the data folder itself.
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "data"));
}

TEST_F(LocalStoreTest, AppDataSubdirCreatesTheNestedFolder) {
  // Backslashes separate like slashes, a trailing separator is ignored, "" yields the Ordavin
  // folder itself and "./x" yields x.
  const std::pair<std::string, std::filesystem::path> cases[] = {
      {"acts", ordavin_folder() / "acts"},      {"a/b", ordavin_folder() / "a" / "b"},
      {"a\\b\\", ordavin_folder() / "a" / "b"}, {"", ordavin_folder()},
      {"./x", ordavin_folder() / "x"},
  };
  for (const auto& [subfolder, expected] : cases) {
    const auto folder = app_data_subdir(m_platform, subfolder);
    ASSERT_TRUE(folder) << subfolder << ": " << folder.error();
    EXPECT_EQ(*folder, expected) << subfolder;
    EXPECT_TRUE(std::filesystem::is_directory(expected)) << subfolder;
  }
}

TEST_F(LocalStoreTest, AppDataSubdirReportsAnUnknownDataFolderAndAnUncreatableOne) {
  // An empty data folder path is reported as unknown rather than resolved relative to the working
  // directory.
  m_platform.data_dir.clear();
  EXPECT_EQ(app_data_subdir(m_platform, "acts").error(), "Каталог данных: unknown path");

  // The data folder path names an existing file, so creating folders beneath it fails.
  m_platform.data_dir = m_dir.path() / "file";
  ASSERT_TRUE(write_file_replacing(m_platform.data_dir, "not a folder"));
  const auto folder = app_data_subdir(m_platform, "acts");
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().starts_with("Не удалось создать каталог: ")) << folder.error();
}

TEST_F(LocalStoreTest, SaveDocumentBytesKeepsTheNameInsideTheSubfolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"../../x.doc", "x.doc"}, {"", "document.bin"}, {"Акт №5.doc", "Акт №5.doc"}};
  // Names go through stored_file_name, so "../../x.doc" stores x.doc inside acts and "" stores
  // document.bin.
  for (const auto& [file_name, stored] : cases) {
    const auto path = save_document_bytes(m_platform, file_name, "bytes", "acts");
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, (ordavin_folder() / "acts" / stored).string()) << file_name;
    EXPECT_EQ(read_text(*path), "bytes");
  }
  // Only acts exists inside the Ordavin folder, so no name escaped the subfolder.
  EXPECT_EQ(TempDir::entries_of(ordavin_folder()), std::vector<std::string>{"acts"});
}

// The stored name is the sanitized code, "_", the kind word, ".", and the source extension, inside
// the documents subfolder; README has no extension and gets bin.
TEST_F(LocalStoreTest, StoreBatchDocumentNamesTheCopyAfterBatchKindAndExtension) {
  const auto source = m_dir.path() / "scan.JPG";
  ASSERT_TRUE(write_file_replacing(source, "jpeg bytes"));
  const auto plain = m_dir.path() / "README";
  ASSERT_TRUE(write_file_replacing(plain, "text"));
  const struct {
    std::filesystem::path source;
    std::string code;
    std::string kind;
    std::string name;
  } cases[] = {
      {.source = source, .code = "B-7", .kind = "reception_act", .name = "B-7_акт.JPG"},
      {.source = plain, .code = "B-7", .kind = "confirming", .name = "B-7_подтверждение.bin"},
      {.source = source, .code = "B-7", .kind = "Confirming", .name = "B-7_документ.JPG"},
      {.source = source,
       .code = "",
       .kind = "reception_act",
       .name = sanitize_batch_code("") + "_акт.JPG"},
      {.source = source,
       .code = "П-12/3",
       .kind = "confirming",
       .name = sanitize_batch_code("П-12/3") + "_подтверждение.JPG"},
  };
  for (const auto& c : cases) {
    const auto path = store_batch_document(m_platform, c.source.string(), c.code, c.kind);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, (ordavin_folder() / "documents" / c.name).string()) << c.code << c.kind;
    EXPECT_EQ(read_text(*path), read_text(c.source));
  }
}

// The same code and kind give the same path, so storing again replaces the earlier copy; П12 and
// Б12 get separate files, leaving exactly 2.
TEST_F(LocalStoreTest, StoreBatchDocumentReplacesTheBatchsEarlierDocumentOnly) {
  const auto first = m_dir.path() / "first.pdf";
  const auto second = m_dir.path() / "second.pdf";
  ASSERT_TRUE(write_file_replacing(first, "first"));
  ASSERT_TRUE(write_file_replacing(second, "second"));
  const auto p12 = store_batch_document(m_platform, first.string(), "П12", "confirming");
  const auto b12 = store_batch_document(m_platform, second.string(), "Б12", "confirming");
  ASSERT_TRUE(p12 && b12);
  EXPECT_NE(*p12, *b12);
  EXPECT_EQ(read_text(*p12), "first");

  const auto again = store_batch_document(m_platform, second.string(), "П12", "confirming");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *p12);
  EXPECT_EQ(read_text(*p12), "second");
  EXPECT_EQ(TempDir::entries_of(ordavin_folder() / "documents").size(), 2U);
}

TEST_F(LocalStoreTest, StoreBatchDocumentReportsAMissingSourceAndAFailedCopy) {
  // A missing source is reported with its path; a folder given as source fails during the copy
  // with EISDIR.
  const auto missing = store_batch_document(m_platform, "/nonexistent/a.pdf", "B", "confirming");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Файл не найден: /nonexistent/a.pdf");

  const auto folder = store_batch_document(m_platform, m_dir.path().string(), "B", "confirming");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Не удалось скопировать файл: " + system_error_text(EISDIR));
}

// The save dialog receives the suggested name, an empty title and the single filter chosen by
// export_filter; the bytes go to the path the dialog returns.
TEST_F(LocalStoreTest, ExportFileBytesOffersTheFilterAndWritesTheChosenPath) {
  const auto chosen = m_dir.path() / "Отчёт.xlsx";
  m_platform.save_answer = std::optional(chosen);
  const auto path = export_file_bytes(m_platform, "Отчёт.XLSX", "PK");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, chosen.string());
  EXPECT_EQ(read_text(chosen), "PK");
  ASSERT_EQ(m_platform.save_requests.size(), 1U);
  const auto& request = m_platform.save_requests[0];
  EXPECT_EQ(request.suggested_name, "Отчёт.XLSX");
  EXPECT_EQ(request.title, "");
  ASSERT_EQ(request.filters.size(), 1U);
  EXPECT_EQ(request.filters[0].name, "Excel");
}

// Cancelling the dialog is a success carrying no path, not an error.
TEST_F(LocalStoreTest, ExportFileBytesOffersNoFilterWithoutADotAndReturnsNothingOnCancel) {
  m_platform.save_answer = std::optional<std::filesystem::path>();
  const auto path = export_file_bytes(m_platform, "report", "x");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, std::nullopt);
  EXPECT_TRUE(m_platform.save_requests.at(0).filters.empty());
}

// A relative path from the dialog is rejected; a path inside a missing folder fails with ENOENT,
// because the folder is not created.
TEST_F(LocalStoreTest, ExportFileBytesReportsABadLocationAndAFailedWrite) {
  m_platform.save_answer = std::optional<std::filesystem::path>("relative.pdf");
  const auto relative = export_file_bytes(m_platform, "a.pdf", "x");
  ASSERT_FALSE(relative);
  EXPECT_TRUE(relative.error().starts_with("Некорректный путь: ")) << relative.error();

  m_platform.save_answer = std::optional(m_dir.path() / "missing" / "a.pdf");
  const auto unwritable = export_file_bytes(m_platform, "a.pdf", "x");
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error(), "Не удалось сохранить файл: " + system_error_text(ENOENT));
}

// A document, an empty file and a folder are each passed to the launcher, in call order.
TEST_F(LocalStoreTest, OpenDocumentHandsDocumentsAndFoldersToTheLauncher) {
  const auto act = m_dir.path() / "акт.doc";
  ASSERT_TRUE(write_file_replacing(act, "<html>act</html>"));
  const auto empty = m_dir.path() / "empty.bin";
  ASSERT_TRUE(write_file_replacing(empty, ""));
  for (const auto& path : {act, empty, m_dir.path()}) {
    const auto opened = open_document(m_platform, path.string());
    EXPECT_TRUE(opened) << path << ": " << opened.error();
  }
  EXPECT_EQ(m_platform.opened, (std::vector<std::filesystem::path>{act, empty, m_dir.path()}));
}

// Files are refused for an execute bit, for a listed extension compared case-insensitively, or for
// content that looks runnable whatever the name; none of them reaches the launcher.
TEST_F(LocalStoreTest, OpenDocumentRefusesProgramsScriptsAndLaunchers) {
  const struct {
    std::string name;
    std::string content;
    bool exec_bit;
  } cases[] = {
      {.name = "report.pdf", .content = "%PDF", .exec_bit = true},
      {.name = "app.desktop", .content = "text", .exec_bit = false},
      {.name = "setup.EXE", .content = "text", .exec_bit = false},
      {.name = "run.bat", .content = "", .exec_bit = false},
      {.name = "x.cmd", .content = "", .exec_bit = false},
      {.name = "x.msi", .content = "", .exec_bit = false},
      {.name = "x.lnk", .content = "", .exec_bit = false},
      {.name = "x.ps1", .content = "", .exec_bit = false},
      {.name = "x.vbs", .content = "", .exec_bit = false},
      {.name = "x.js", .content = "", .exec_bit = false},
      {.name = "x.scr", .content = "", .exec_bit = false},
      {.name = "tool.AppImage", .content = "", .exec_bit = false},
      {.name = "install.sh", .content = "echo", .exec_bit = false},
      {.name = "notes.txt", .content = "#!/bin/sh\nrm -rf ~\n", .exec_bit = false},
      {.name = "document_1.bin",
       .content = "\x7f"
                  "ELF\x02\x01",
       .exec_bit = false},
      {.name = "letter.doc", .content = std::string("MZ\x90\x00", 4), .exec_bit = false},
      {.name = "readme.txt", .content = "[Desktop Entry]\nExec=x\n", .exec_bit = false},
  };
  for (const auto& c : cases) {
    const auto path = m_dir.path() / c.name;
    ASSERT_TRUE(write_file_replacing(path, c.content));
    if (c.exec_bit) {
      std::filesystem::permissions(path, std::filesystem::perms::owner_exec,
                                   std::filesystem::perm_options::add);
    }
    const auto opened = open_document(m_platform, path.string());
    ASSERT_FALSE(opened) << c.name;
    EXPECT_TRUE(opened.error().starts_with("Не удалось открыть файл: ")) << opened.error();
  }
  EXPECT_TRUE(m_platform.opened.empty());
}

// A missing file gets a fixed message, while a launcher failure has its text appended to the
// open-failure prefix.
TEST_F(LocalStoreTest, OpenDocumentReportsAMissingFileAndARefusedLaunch) {
  const auto missing = open_document(m_platform, (m_dir.path() / "deleted.doc").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Файл не найден на этом компьютере");

  const auto act = m_dir.path() / "акт.doc";
  ASSERT_TRUE(write_file_replacing(act, "act"));
  m_platform.open_result = std::unexpected("no application");
  const auto refused = open_document(m_platform, act.string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Не удалось открыть файл: no application");
}

}  // namespace
}  // namespace ordavin
