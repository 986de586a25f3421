/*
 * Tests how the FKKO catalog is located and unpacked. catalog_candidates lists gzip paths in
 * priority order, drawn from an optional development root and from the executable's folder.
 * load_fkko_catalog takes the first candidate that exists and returns either its text or an error
 * message. Fixtures are written as real gzip files under a temporary folder, and special files (a
 * folder, a socket, the process's memory file) provoke open and read failures. The last test
 * decodes the shipped catalogs and checks their record counts against the source table.
 */
#include "catalog_files.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_platform.hpp"
#include "file_io.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace ordavin {
namespace {

using testing::FakePlatform;
using testing::ScopedEnv;
using testing::TempDir;
namespace fs = std::filesystem;

// Compresses in one call with a gzip wrapper, selected by window bits 16 + MAX_WBITS. It throws on
// any failure, since callers use the result directly as file contents.
std::string gzip(std::string_view text) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound gives the worst-case output size for this input, so a single Z_FINISH call can
  // complete; the extra bytes are headroom.
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int code = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (code != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

void put(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  if (!write_file_replacing(path, bytes)) throw std::runtime_error("cannot write fixture");
}

TEST(CatalogCandidates, ListsTheDevelopmentRootFirstThenTheExecutablesFolder) {
  const std::vector<fs::path> both =
      catalog_candidates("/src/app", fs::path("/opt/ordavin/ordavin"));
  // A development root gives four candidates: the full file before the operator file, first under
  // resources and then under the public folder beside the root. The executable's folder gives
  // three, and only the operator file is accepted directly beside the executable.
  EXPECT_EQ(both, (std::vector<fs::path>{
                      "/src/app/resources/fkko_ordavin.json.gz",
                      "/src/app/resources/fkko_operator.json.gz",
                      "/src/app/../public/fkko_ordavin.json.gz",
                      "/src/app/../public/fkko_operator.json.gz",
                      "/opt/ordavin/resources/fkko_ordavin.json.gz",
                      "/opt/ordavin/resources/fkko_operator.json.gz",
                      "/opt/ordavin/fkko_operator.json.gz",
                  }));
  EXPECT_EQ(catalog_candidates(std::nullopt, fs::path("/opt/ordavin/ordavin")).size(), 3U);
  EXPECT_EQ(catalog_candidates("/src/app", std::nullopt).size(), 4U);
  // An executable path without a parent folder contributes nothing.
  EXPECT_TRUE(catalog_candidates(std::nullopt, fs::path("ordavin")).empty());
}

TEST(CatalogCandidates, TakesTheDevelopmentRootFromTheEnvironmentWhenItIsText) {
  FakePlatform platform;
  platform.executable = "/opt/ordavin/ordavin";
  {
    // The braces end this ScopedEnv before the loop sets its own values for the same variable.
    const ScopedEnv root(std::string(catalog_dev_root_variable), "/src/app");
    EXPECT_EQ(catalog_candidates(platform).front(), "/src/app/resources/fkko_ordavin.json.gz");
  }
  // Both an unset variable and one holding a byte that is not valid UTF-8 leave the executable's
  // folder as the first candidate.
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("/src/\xff")}) {
    const ScopedEnv root(std::string(catalog_dev_root_variable), value);
    EXPECT_EQ(catalog_candidates(platform).front(), "/opt/ordavin/resources/fkko_ordavin.json.gz");
  }
}

// Folder layouts beside an executable at {dir}/bin/ordavin and a development root at {dir}/src.
TEST(LoadFkkoCatalog, ServesTheFirstCandidateThatExistsInEachLayout) {
  const std::string full = R"([{"code":"FKKO-1","name":"Полный"}])";
  const std::string op = R"([{"code":"FKKO-1","name":"Оператор"}])";
  const struct {
    std::string layout;
    std::vector<std::pair<std::string, std::string>> files;  // relative path, text
    bool with_dev_root;
    std::string expected;  // text, or the error
  } cases[] = {
      {.layout = "only the operator file under resources",
       .files = {{"bin/resources/fkko_operator.json.gz", op}},
       .with_dev_root = false,
       .expected = op},
      {.layout = "both under resources",
       .files = {{"bin/resources/fkko_operator.json.gz", op},
                 {"bin/resources/fkko_ordavin.json.gz", full}},
       .with_dev_root = false,
       .expected = full},
      {.layout = "the full file directly beside the executable",
       .files = {{"bin/fkko_ordavin.json.gz", full}},
       .with_dev_root = false,
       .expected = "Файл справочника ФККО не найден"},
      {.layout = "the operator file directly beside the executable",
       .files = {{"bin/fkko_operator.json.gz", op}},
       .with_dev_root = false,
       .expected = op},
      {.layout = "the development root preferred over the installed files",
       .files = {{"bin/resources/fkko_ordavin.json.gz", full},
                 {"src/resources/fkko_operator.json.gz", op}},
       .with_dev_root = true,
       .expected = op},
      {.layout = "the public folder beside the development root",
       .files = {{"public/fkko_ordavin.json.gz", full},
                 {"bin/resources/fkko_operator.json.gz", op}},
       .with_dev_root = true,
       .expected = full},
      {.layout = "nothing anywhere",
       .files = {},
       .with_dev_root = true,
       .expected = "Файл справочника ФККО не найден"},
  };
  // With a development root, its candidates come first, so the operator file under src/resources
  // wins over the full file under bin/resources. Within one folder the full file wins. The full
  // file beside the executable is not a candidate, so that layout reports not found.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const TempDir dir;
    // src is created even when empty, because the path src/../public only resolves if src exists.
    fs::create_directories(dir.path() / "bin");
    fs::create_directories(dir.path() / "src");
    for (const auto& [relative, text] : c.files) put(dir.path() / relative, gzip(text));
    const auto candidates = catalog_candidates(
        c.with_dev_root ? std::optional((dir.path() / "src").string()) : std::nullopt,
        dir.path() / "bin" / "ordavin");
    const auto loaded = load_fkko_catalog(candidates);
    // On success the text is compared, and on failure the message, so one expected string covers
    // both outcomes.
    EXPECT_EQ(loaded ? *loaded : loaded.error(), c.expected);
  }
}

TEST(LoadFkkoCatalog, StopsAtAFolderUnderTheGzipName) {
  const TempDir dir;
  const fs::path folder = dir.path() / "bin" / "resources" / "fkko_ordavin.json.gz";
  // A folder under the full file's name counts as existing. The search therefore stops with an
  // open error instead of going on to the operator file.
  fs::create_directories(folder);
  put(dir.path() / "bin" / "resources" / "fkko_operator.json.gz", gzip("[]"));
  const auto loaded = load_fkko_catalog(catalog_candidates(std::nullopt, dir.path() / "bin" / "x"));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(),
            "Не удалось открыть " + folder.string() + ": " + system_error_text(EISDIR));
}

TEST(LoadFkkoCatalog, StopsAtAFileThatCannotBeOpened) {
  const TempDir dir;
  const fs::path file = dir.path() / "resources" / "fkko_ordavin.json.gz";
  put(dir.path() / "resources" / "fkko_operator.json.gz", gzip("[]"));
  // A socket under the catalog's name exists, but no one (root included) can open it as a file.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit in sun_path with room for its terminator, or the copy below would cut it
  // short.
  ASSERT_LT(file.string().size(), sizeof(address.sun_path));
  std::strncpy(address.sun_path, file.c_str(), sizeof(address.sun_path) - 1);
  // bind creates a socket file at the catalog path, and opening such a file fails with ENXIO.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  const auto loaded = load_fkko_catalog(catalog_candidates(std::nullopt, dir.path() / "x"));
  close(sock);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(),
            "Не удалось открыть " + file.string() + ": " + system_error_text(ENXIO));
}

TEST(LoadFkkoCatalog, AFileThatOpensButCannotBeReadIsNotUnpacked) {
  const TempDir dir;
  const fs::path file = dir.path() / "resources" / "fkko_ordavin.json.gz";
  put(dir.path() / "resources" / "fkko_operator.json.gz", gzip("[]"));
  // The process's own memory file opens like any file, but reading at offset 0 (an address
  // that is never mapped) fails with an I/O error.
  fs::create_symlink("/proc/self/mem", file);
  // A read failure is reported with the unpack prefix, and the search does not go on to the
  // operator file.
  const auto loaded = load_fkko_catalog(catalog_candidates(std::nullopt, dir.path() / "x"));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(),
            "Не удалось распаковать " + file.string() + ": " + system_error_text(EIO));
}

TEST(LoadFkkoCatalog, RefusesWhatIsNotAGzipStreamOfUtf8Text) {
  const std::string valid = gzip("[\"Отходы\"]");
  // The checksum case overwrites the four bytes before the last four, which is where the gzip
  // trailer holds the CRC-32.
  const struct {
    std::string what;
    std::string bytes;
  } cases[] = {
      {.what = "plain JSON under the gzip name", .bytes = R"([{"code":"FKKO-1"}])"},
      {.what = "an empty file", .bytes = ""},
      {.what = "a truncated stream", .bytes = valid.substr(0, valid.size() / 2)},
      {.what = "a stream with a damaged checksum",
       .bytes = valid.substr(0, valid.size() - 8) + "XXXX" + valid.substr(valid.size() - 4)},
      {.what = "text that is not UTF-8", .bytes = gzip("[\"\xcf\xf0\xe8\xec\xe5\xf0\"]")},
      {.what = "a zlib stream without the gzip wrapper",
       .bytes =
           [] {
             std::string out(64, '\0');
             uLongf size = out.size();
             compress(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>("[]"), 2);
             out.resize(size);
             return out;
           }()},
  };
  // Each bad file sits under the full name next to a valid operator file. This shows that a
  // damaged catalog is reported as an error rather than treated as a reason to fall back.
  for (const auto& c : cases) {
    const TempDir dir;
    const fs::path file = dir.path() / "resources" / "fkko_ordavin.json.gz";
    put(file, c.bytes);
    put(dir.path() / "resources" / "fkko_operator.json.gz", gzip("[]"));
    const auto loaded = load_fkko_catalog(catalog_candidates(std::nullopt, dir.path() / "x"));
    ASSERT_FALSE(loaded) << c.what;
    // Only the prefix with the path is fixed; the rest of the message depends on the fault.
    EXPECT_TRUE(loaded.error().starts_with("Не удалось распаковать " + file.string() + ": "))
        << c.what << ": " << loaded.error();
  }
}

// Two gzip members written back to back decode as one text, with the second appended to the first.
TEST(GunzipText, JoinsConcatenatedMembers) {
  const auto text = gunzip_text(gzip("[\"Лом\",") + gzip("\"Шлак\"]"));
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "[\"Лом\",\"Шлак\"]");
}

TEST(LoadFkkoCatalog, DecodesTheShippedCatalogsWithEveryRecord) {
  const fs::path root = ORDAVIN_SOURCE_DIR;
  std::ifstream source(root / "tools" / "fkko" / "data" / "fkko-2026-03-25.tsv");
  std::size_t positions = 0;
  std::size_t waste_types = 0;
  // positions counts every line, the header included. waste_types counts only lines that contain a
  // tab and whose last digit is not 0.
  for (std::string line; std::getline(source, line);) {
    const auto link = line.rfind('\t');
    // The post-increment tests the old count, so only the first line is skipped as the header.
    if (positions++ == 0 || link == std::string::npos) continue;
    const auto end = line.find_last_of("0123456789");
    if (end != std::string::npos && line[end] != '0') ++waste_types;
  }
  ASSERT_GT(positions, 1U);
  // The full catalog must hold one record per line after the header, and the operator catalog one
  // record per counted waste type.
  const struct {
    std::string file;
    std::size_t records;
  } cases[] = {{.file = "fkko_ordavin.json.gz", .records = positions - 1},
               {.file = "fkko_operator.json.gz", .records = waste_types}};
  for (const auto& c : cases) {
    // A one-element candidate list loads a named file directly.
    const auto loaded = load_fkko_catalog({root / "resources" / c.file});
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_TRUE(loaded->starts_with("[{") && loaded->ends_with("}]")) << c.file;
    std::size_t records = 0;
    // Records are counted as occurrences of an object that opens with the code key and its FKKO-
    // prefix. Each search resumes one past the previous hit.
    for (auto at = loaded->find(R"({"code":"FKKO-)"); at != std::string::npos;
         at = loaded->find(R"({"code":"FKKO-)", at + 1)) {
      ++records;
    }
    EXPECT_EQ(records, c.records) << c.file;
  }
}

}  // namespace
}  // namespace ordavin
