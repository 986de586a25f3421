/*
 * Tests the transfer layer: file-name sanitizing, the per-kind folders under APPDATA, multipart
 * uploads of documents and reports, and downloads into those folders. Uploads and downloads talk
 * to a local MultipartServer that records each request and sends back a CannedReply, so tests
 * check the exact path, headers and parts. DownloadTest points APPDATA at its temp folder for the
 * fixture's lifetime, so every download lands under m_dir/Ordavin. BodyBreaksOffServer covers a
 * reply whose body is cut short.
 */
#include "transfer.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "file_io.hpp"
#include "support/multipart_server.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace ordavin {
namespace {

using testing::CannedReply;
using testing::MultipartServer;
using testing::ReceivedPart;
using testing::ScopedEnv;
using testing::ScopedWorkingFolder;
using testing::TempDir;

// Reads the file in binary mode, so embedded NUL and high bytes compare exactly.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reduces received parts to their field names, so the order of the parts can be checked in one
// assertion.
std::vector<std::string> part_names(const std::vector<ReceivedPart>& parts) {
  std::vector<std::string> names;
  names.reserve(parts.size());
  for (const auto& part : parts) names.push_back(part.name);
  return names;
}

TEST(SanitizeFileName, ReplacesExactlyTheNineForbiddenCharacters) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {.in = "a:b/c?.pdf", .out = "a_b_c_.pdf"},
      {.in = R"(\*"<>|)", .out = "______"},
      {.in = "Отчёт за март 2026.xlsx", .out = "Отчёт за март 2026.xlsx"},
      {.in = "..", .out = ".."},
      {.in = " ", .out = " "},
      {.in = "", .out = ""},
  };
  // Only the nine characters in the first two cases change. Non-ASCII letters, "..", a lone space
  // and empty input all come back unchanged.
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.out) << "input: " << c.in;
}

// The folder is APPDATA/Ordavin/<kind>. The missing "roaming" level is created as well, since the
// fresh temp folder does not contain it.
TEST(AppdataTransferDir, UsesAppdataAndCreatesEveryLevel) {
  const TempDir dir;
  const ScopedEnv appdata("APPDATA", (dir.path() / "roaming").string());
  const auto reports = appdata_transfer_dir(TransferKind::reports);
  ASSERT_TRUE(reports) << reports.error();
  EXPECT_EQ(*reports, dir.path() / "roaming" / "Ordavin" / "reports");
  EXPECT_TRUE(std::filesystem::is_directory(*reports));
}

// An unset APPDATA and one holding bytes that are not text both fall back to Ordavin/<kind> under
// the working folder. equivalent is used because the returned path may be spelled differently from
// dir.path().
TEST(AppdataTransferDir, FallsBackToTheWorkingFolderWhenAppdataIsUnsetOrNotText) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("\xff\xfe")}) {
    const TempDir dir;
    const ScopedWorkingFolder working(dir.path());
    const ScopedEnv appdata("APPDATA", value);
    const auto downloads = appdata_transfer_dir(TransferKind::downloads);
    ASSERT_TRUE(downloads) << downloads.error();
    EXPECT_TRUE(std::filesystem::equivalent(*downloads, dir.path() / "Ordavin" / "downloads"));
  }
}

TEST(AppdataTransferDir, ReportsAFolderThatCannotBeCreatedInTheKindsWords) {
  const TempDir dir;
  // A plain file named Ordavin blocks the folder, and each error prefix names the kind of folder
  // that could not be made.
  ASSERT_TRUE(write_file_replacing(dir.path() / "Ordavin", "a file where the folder goes"));
  const ScopedEnv appdata("APPDATA", dir.path().string());
  const auto downloads = appdata_transfer_dir(TransferKind::downloads);
  ASSERT_FALSE(downloads);
  EXPECT_TRUE(downloads.error().starts_with("Не удалось создать папку загрузок: "))
      << downloads.error();
  const auto reports = appdata_transfer_dir(TransferKind::reports);
  ASSERT_FALSE(reports);
  EXPECT_TRUE(reports.error().starts_with("Не удалось создать папку отчётов: ")) << reports.error();
}

TEST(ApiUploadDocument, SendsTypeThenFileWithTokenAndNoAccept) {
  const TempDir dir;
  const auto file = dir.path() / "Акт приёма.pdf";
  // The length 7 is given explicitly because the literal contains a NUL, which would otherwise end
  // the string early.
  ASSERT_TRUE(write_file_replacing(file, std::string("%PDF\0\x01\xff", 7)));
  MultipartServer server(
      CannedReply{.status = 201, .content_type = "application/json", .body = R"({"id":7})"});
  ApiState state;
  state.set_token("secret-token");

  // The 12 appears as the batch segment of the path, /batches/12/documents.
  const auto response =
      api_upload_document(state, server.base_url(), 12, file.string(), "confirming");
  ASSERT_TRUE(response) << response.error();
  EXPECT_TRUE(response->ok);
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, R"({"id":7})");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1U);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/v1/accounting/batches/12/documents");
  EXPECT_EQ(request.header("Authorization"), "Bearer secret-token");
  EXPECT_EQ(request.header("Accept"), std::nullopt);
  EXPECT_TRUE(request.content_type.starts_with("multipart/form-data; boundary="));
  // document_type goes before the file part. The file part keeps its non-ASCII name and is sent as
  // application/octet-stream despite the .pdf extension.
  ASSERT_EQ(part_names(request.parts), (std::vector<std::string>{"document_type", "file"}));
  EXPECT_EQ(request.parts[0].content, "confirming");
  EXPECT_EQ(request.parts[1].filename, "Акт приёма.pdf");
  EXPECT_EQ(request.parts[1].content_type, "application/octet-stream");
  EXPECT_EQ(request.parts[1].content, std::string("%PDF\0\x01\xff", 7));
}

// A 422 is still a successful call, returned with ok false and the body preserved. A default
// ApiState holds no token, so no Authorization header is sent.
TEST(ApiUploadDocument, ReturnsAnErrorStatusAsAnAnswerWithoutAToken) {
  const TempDir dir;
  ASSERT_TRUE(write_file_replacing(dir.path() / "scan.jpg", "jpg"));
  MultipartServer server(CannedReply{
      .status = 422, .content_type = "application/json", .body = R"({"detail":"нет"})"});
  const ApiState state;
  const auto response =
      api_upload_document(state, server.base_url(), 3, (dir.path() / "scan.jpg").string(), "x");
  ASSERT_TRUE(response) << response.error();
  EXPECT_FALSE(response->ok);
  EXPECT_EQ(response->status, 422);
  EXPECT_EQ(response->body, R"({"detail":"нет"})");
  EXPECT_EQ(server.requests().at(0).header("Authorization"), std::nullopt);
}

// The file is checked before any connection is made, so the server records nothing.
TEST(ApiUploadDocument, FailsForAMissingFileBeforeAnyTraffic) {
  MultipartServer server;
  const ApiState state;
  const auto response =
      api_upload_document(state, server.base_url(), 1, "/nonexistent/скан.pdf", "confirming");
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), "Файл не найден: /nonexistent/скан.pdf");
  EXPECT_TRUE(server.requests().empty());
}

// A directory passed as the file gives the read error. Then the URL is kept, the server is
// stopped, and the refused connection is reported with the network prefix.
TEST(ApiUploadDocument, ReportsAnUnreadableFileAndAStoppedServer) {
  const TempDir dir;
  const ApiState state;
  MultipartServer server;
  const auto folder = api_upload_document(state, server.base_url(), 1, dir.path().string(), "x");
  ASSERT_FALSE(folder);
  EXPECT_TRUE(folder.error().starts_with("Не удалось прочитать файл: ")) << folder.error();

  ASSERT_TRUE(write_file_replacing(dir.path() / "a.pdf", "a"));
  const std::string base_url = server.base_url();
  server.stop();
  const auto stopped =
      api_upload_document(state, base_url, 1, (dir.path() / "a.pdf").string(), "x");
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(stopped.error().starts_with("Сеть недоступна: ")) << stopped.error();
}

// Date parts follow file and are sent only when present and non-empty. Idempotency-Key is sent
// only for a non-empty key. In the second case date_from is "" and date_to is absent, so only the
// three fixed parts go out.
TEST(ApiUploadReport, SendsThePartsInOrderWithDatesAndKeyOnlyWhenGiven) {
  const struct {
    std::optional<std::string> date_from;
    std::optional<std::string> date_to;
    std::optional<std::string> key;
    std::vector<std::string> parts;
    std::optional<std::string> key_header;
  } cases[] = {
      {.date_from = "2026-01-01",
       .date_to = "2026-03-31",
       .key = "key-1",
       .parts = {"report_type", "title", "file", "date_from", "date_to"},
       .key_header = "key-1"},
      {.date_from = "",
       .date_to = std::nullopt,
       .key = std::nullopt,
       .parts = {"report_type", "title", "file"},
       .key_header = std::nullopt},
      {.date_from = std::nullopt,
       .date_to = "2026-03-31",
       .key = "",
       .parts = {"report_type", "title", "file", "date_to"},
       .key_header = std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date_from.value_or("null") + " / " + c.date_to.value_or("null") + " / " +
                 c.key.value_or("null"));
    MultipartServer server;
    const ApiState state;
    const ReportUpload report{.file_name = "Отчёт: март?.xlsx",
                              .bytes = {0x50, 0x4b, 0x00, 0xff},
                              .report_type = "batches_excel",
                              .title = "Партии",
                              .date_from = c.date_from,
                              .date_to = c.date_to,
                              .idempotency_key = c.key};
    const auto response = api_upload_report(state, server.base_url(), report);
    ASSERT_TRUE(response) << response.error();
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.path, "/api/v1/reporting/reports");
    EXPECT_EQ(part_names(request.parts), c.parts);
    EXPECT_EQ(request.header("Idempotency-Key"), c.key_header);
    EXPECT_EQ(request.header("Accept"), std::nullopt);
    EXPECT_EQ(request.parts.at(0).content, "batches_excel");
    EXPECT_EQ(request.parts.at(1).content, "Партии");
    // The report's own name goes out unchanged, forbidden characters and all.
    EXPECT_EQ(request.parts.at(2).filename, "Отчёт: март?.xlsx");
    // The four-byte vector arrives byte for byte, NUL included.
    EXPECT_EQ(request.parts.at(2).content, std::string("PK\0\xff", 4));
    if (c.parts.size() == 5) {
      EXPECT_EQ(request.parts.at(3).content, "2026-01-01");
      EXPECT_EQ(request.parts.at(4).content, "2026-03-31");
    }
  }
}

class DownloadTest : public ::testing::Test {
 protected:
  TempDir m_dir;
  // Declared after m_dir, so the folder exists when APPDATA is pointed at it. It is destroyed
  // before m_dir, so the variable is restored while the folder still exists.
  ScopedEnv m_appdata{"APPDATA", m_dir.path().string()};
  ApiState m_state;
};

TEST_F(DownloadTest, ChoosesTheNameAndWritesTheBytesIntoTheKindsFolder) {
  const auto downloads = m_dir.path() / "Ordavin" / "downloads";
  const struct {
    std::optional<std::string> file_name;
    std::string saved_as;
  } cases[] = {
      {.file_name = std::nullopt, .saved_as = "document_42.bin"},
      {.file_name = "   ", .saved_as = "document_42.bin"},
      // No-break and ideographic spaces are blanks too.
      {.file_name = "\u00a0\u3000 \u00a0", .saved_as = "document_42.bin"},
      {.file_name = "\u00a0a", .saved_as = "\u00a0a"},
      {.file_name = "a:b/c?.pdf", .saved_as = "a_b_c_.pdf"},
      {.file_name = " акт.doc ", .saved_as = " акт.doc "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_name.value_or("null"));
    MultipartServer server(CannedReply{
        .status = 200, .content_type = "application/pdf", .body = std::string("%PDF\0\xff", 6)});
    m_state.set_token("t");
    // 5 and 42 become /batches/5/documents/42/download, and 42 also names the fallback file.
    const auto path = api_download_document(m_state, server.base_url(), 5, 42, c.file_name);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, (downloads / c.saved_as).string());
    EXPECT_EQ(read_text(*path), std::string("%PDF\0\xff", 6));
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.path, "/api/v1/accounting/batches/5/documents/42/download");
    EXPECT_EQ(request.header("Authorization"), "Bearer t");
    EXPECT_EQ(request.header("Accept"), std::nullopt);
  }
}

// Both downloads of report 9 with no name go to report_9.bin. The second overwrites the first, and
// the folder ends with that single file, so no extra copy is left behind.
TEST_F(DownloadTest, ReportGoesToTheReportsFolderAndReplacesAnEarlierDownload) {
  MultipartServer first(CannedReply{.status = 200, .content_type = "text/plain", .body = "first"});
  ASSERT_TRUE(api_download_report(m_state, first.base_url(), 9, std::nullopt));
  MultipartServer second(CannedReply{.status = 200, .content_type = "text/plain", .body = "2"});
  const auto path = api_download_report(m_state, second.base_url(), 9, std::nullopt);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, (m_dir.path() / "Ordavin" / "reports" / "report_9.bin").string());
  EXPECT_EQ(read_text(*path), "2");
  EXPECT_EQ(second.requests().at(0).path, "/api/v1/reporting/reports/9/download");
  EXPECT_EQ(testing::TempDir::entries_of(m_dir.path() / "Ordavin" / "reports"),
            std::vector<std::string>{"report_9.bin"});
}

// A 404 fails with the status and body in the message, and no file appears under the requested
// name.
TEST_F(DownloadTest, ANotFoundAnswerFailsWithItsBodyAndWritesNoFile) {
  MultipartServer server(
      CannedReply{.status = 404, .content_type = "text/plain", .body = "Not found"});
  const auto path = api_download_document(m_state, server.base_url(), 1, 2, "x.pdf");
  ASSERT_FALSE(path);
  EXPECT_EQ(path.error(), "Ошибка загрузки (404): Not found");
  EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "Ordavin" / "downloads" / "x.pdf"));
}

// A server that answers every GET with the given status and a head that promises a longer body
// than it sends, then hangs up.
class BodyBreaksOffServer {
 public:
  explicit BodyBreaksOffServer(int status) {
    m_server.Get(".*", [status](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      // The provider promises 100 bytes, writes 8 on its first call, and returns false on the next
      // call, which aborts the stream and leaves the client with a short body.
      response.set_content_provider(100, "text/plain",
                                    [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset == 0) sink.write("Internal", 8);
                                      return offset == 0;
                                    });
    });
    // Binding first makes the port known at once. The loop then waits at most about 5 seconds (500
    // × 10 ms) for the listener thread to report that it is running.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the test server cannot bind");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    for (int i = 0; i < 500 && !m_server.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  BodyBreaksOffServer(const BodyBreaksOffServer&) = delete;
  BodyBreaksOffServer& operator=(const BodyBreaksOffServer&) = delete;
  // stop makes listen_after_bind return, so the join can finish.
  ~BodyBreaksOffServer() {
    m_server.stop();
    m_thread.join();
  }

  [[nodiscard]] std::string base_url() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/api/v1";
  }

 private:
  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
};

TEST_F(DownloadTest, ABodyThatBreaksOffFailsByTheAnswersStatus) {
  const struct {
    int status;
    std::string error_start;
  } cases[] = {
      // An error answer stays an error answer; its broken body counts as empty.
      {.status = 500, .error_start = "Ошибка загрузки (500): "},
      {.status = 404, .error_start = "Ошибка загрузки (404): "},
      {.status = 200, .error_start = "Не удалось прочитать файл: "},
  };
  // For 200 the failed read must come with a reason after the prefix, while error statuses give
  // exactly the bare prefix. In every case no partial file may remain.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    BodyBreaksOffServer server(c.status);
    const auto path = api_download_document(m_state, server.base_url(), 1, 2, "x.pdf");
    ASSERT_FALSE(path);
    if (c.status == 200) {
      EXPECT_TRUE(path.error().starts_with(c.error_start)) << path.error();
      EXPECT_GT(path.error().size(), c.error_start.size()) << "the reason is missing";
    } else {
      EXPECT_EQ(path.error(), c.error_start);
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "Ordavin" / "downloads" / "x.pdf"));
  }
}

TEST_F(DownloadTest, AStoppedServerIsANetworkError) {
  MultipartServer server;
  const std::string base_url = server.base_url();
  // The URL is taken before stopping, so the request goes to a port that no longer listens.
  server.stop();
  const auto path = api_download_report(m_state, base_url, 1, std::nullopt);
  ASSERT_FALSE(path);
  EXPECT_TRUE(path.error().starts_with("Сеть недоступна: ")) << path.error();
}

}  // namespace
}  // namespace ordavin
