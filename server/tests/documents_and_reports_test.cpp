/*
 * Tests batch documents and reports end to end: multipart upload, listing and download, through
 * the JSON client and its upload helper. The DocumentsAndReports fixture builds a batch's
 * documents URL and finds a batch in the chief's batch list. Uploaded content is often all_bytes,
 * so a download that equals it shows no text conversion took place. Further tests cover the 20 MB
 * document limit, which reports do not share, and file names that carry client paths. They also
 * cover missing form fields, asking for a document through another batch, and a stored file
 * removed from the data folder.
 */
#include <gtest/gtest.h>

#include "api_client.hpp"

namespace ordavin::server::testing {
namespace {

class DocumentsAndReports : public ServerSuiteTest {
 protected:
  // Reads the batch id as an integer; get<int> throws on a missing or non-numeric id.
  static std::string documents_path(const json& batch) {
    return "accounting/batches/" + std::to_string(batch["id"].get<int>()) + "/documents";
  }
  // Lists batches as chief and returns the entry with the same id, or JSON null when none matches.
  static json listed_batch(const json& batch) {
    const Reply list = suite->api.get("accounting/batches", suite->token("chief"));
    for (const auto& listed : list.body) {
      if (listed["id"] == batch["id"]) return listed;
    }
    return nullptr;
  }
};

// Bytes that survive no text conversion: every byte value, NUL included.
std::string all_bytes() {
  // The result is 512 bytes long: each value from 0 to 255, twice.
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes + bytes;
}

TEST_F(DocumentsAndReports, UploadedDocumentIsListedAndDownloadsUnderItsName) {
  const json batch = suite->create_batch();
  const std::string content = all_bytes();
  // document_type is a plain form field with an empty filename and content type; the file part
  // carries the bytes under a Cyrillic name.
  const Reply uploaded = suite->api.upload(
      documents_path(batch),
      {{.name = "document_type", .content = "reception_act", .filename = "", .content_type = ""},
       {.name = "file",
        .content = content,
        .filename = "Акт_P1_202612140905.doc",
        .content_type = "application/octet-stream"}},
      suite->token("operator"));
  ASSERT_EQ(uploaded.status, 201) << uploaded.raw;
  EXPECT_EQ(uploaded.body["document_type"], "reception_act");
  EXPECT_EQ(uploaded.body["file_name"], "Акт_P1_202612140905.doc");

  const json listed = listed_batch(batch);
  ASSERT_EQ(listed["documents"].size(), 1U) << listed;
  const json& document = listed["documents"][0];
  EXPECT_EQ(document["id"], uploaded.body["id"]);
  EXPECT_EQ(document["document_type"], "reception_act");
  EXPECT_EQ(document["file_name"], "Акт_P1_202612140905.doc");

  const Reply download = suite->api.get(
      documents_path(batch) + "/" + std::to_string(document["id"].get<int>()) + "/download",
      suite->token("ecologist"));
  ASSERT_EQ(download.status, 200);
  // raw holds the body byte for byte, so this equality also covers NUL and high bytes.
  EXPECT_EQ(download.raw, content);
  // The name travels percent-encoded in filename*; the HTTP client decodes header values.
  const std::string disposition = header(download, "Content-Disposition");
  EXPECT_NE(disposition.find("filename*=UTF-8''Акт_P1_202612140905.doc"), std::string::npos)
      << disposition;
  // The plain filename turns each non-ASCII byte into an underscore. The three Cyrillic letters
  // take six bytes in UTF-8, and together with the name's own underscore that gives seven.
  EXPECT_NE(disposition.find("filename=\"_______P1_202612140905.doc\""), std::string::npos)
      << disposition;
}

TEST_F(DocumentsAndReports, ClientPathInAFileNameIsDropped) {
  const json batch = suite->create_batch();
  // Backslash-separated and drive-style path parts are all stripped, leaving only the last
  // segment.
  const Reply uploaded = suite->api.upload(
      documents_path(batch),
      {{.name = "document_type", .content = "confirming", .filename = "", .content_type = ""},
       {.name = "file",
        .content = "pdf",
        .filename = R"(..\..\C:\Users\x\scan.pdf)",
        .content_type = "application/octet-stream"}},
      suite->token("operator"));
  ASSERT_EQ(uploaded.status, 201) << uploaded.raw;
  EXPECT_EQ(uploaded.body["file_name"], "scan.pdf");
}

TEST_F(DocumentsAndReports, FilesAbove20MegabytesAreRefused) {
  const json batch = suite->create_batch();
  // Exactly 20 MiB is accepted and one byte more is refused, so the limit includes its own value.
  const std::size_t limit = std::size_t{20} * 1024 * 1024;
  const Reply at_limit = suite->api.upload(
      documents_path(batch),
      {{.name = "document_type", .content = "confirming", .filename = "", .content_type = ""},
       {.name = "file",
        .content = std::string(limit, 'a'),
        .filename = "big.pdf",
        .content_type = "application/octet-stream"}},
      suite->token("operator"));
  EXPECT_EQ(at_limit.status, 201);
  const Reply above = suite->api.upload(
      documents_path(batch),
      {{.name = "document_type", .content = "confirming", .filename = "", .content_type = ""},
       {.name = "file",
        .content = std::string(limit + 1, 'a'),
        .filename = "bigger.pdf",
        .content_type = "application/octet-stream"}},
      suite->token("operator"));
  EXPECT_EQ(above.status, 413);
  EXPECT_EQ(above.body["detail"], "Файл больше 20 МБ");
  // Only the file at the limit was stored.
  EXPECT_EQ(listed_batch(batch)["documents"].size(), 1U);
}

TEST_F(DocumentsAndReports, BadUploadsAreRefused) {
  const json batch = suite->create_batch();
  const std::string token = suite->token("operator");
  // Each of the first two uploads lacks one required part, and the message names the missing
  // field.
  const Reply no_file = suite->api.upload(
      documents_path(batch),
      {{.name = "document_type", .content = "confirming", .filename = "", .content_type = ""}},
      token);
  EXPECT_EQ(no_file.status, 422);
  EXPECT_EQ(detail_text(no_file.body), "Файл: обязательное поле");
  const Reply no_type = suite->api.upload(documents_path(batch),
                                          {{.name = "file",
                                            .content = "x",
                                            .filename = "a.pdf",
                                            .content_type = "application/octet-stream"}},
                                          token);
  EXPECT_EQ(no_type.status, 422);
  EXPECT_EQ(detail_text(no_type.body), "Тип документа: обязательное поле");
  // A JSON body on the multipart endpoint is refused with 422 as well.
  const Reply not_form =
      suite->api.send_raw("POST", documents_path(batch), "{}", "application/json", token);
  EXPECT_EQ(not_form.status, 422);
  // A complete, valid form sent to an unknown batch still gives 404.
  const Reply unknown_batch = suite->api.upload(
      "accounting/batches/555555/documents",
      {{.name = "document_type", .content = "confirming", .filename = "", .content_type = ""},
       {.name = "file",
        .content = "x",
        .filename = "a.pdf",
        .content_type = "application/octet-stream"}},
      token);
  EXPECT_EQ(unknown_batch.status, 404);
}

TEST_F(DocumentsAndReports, DocumentOfAnotherBatchIs404) {
  const json batch = suite->create_batch();
  const json other = suite->create_batch();
  const Reply uploaded = suite->api.upload(
      documents_path(batch),
      {{.name = "document_type", .content = "confirming", .filename = "", .content_type = ""},
       {.name = "file",
        .content = "x",
        .filename = "a.pdf",
        .content_type = "application/octet-stream"}},
      suite->token("operator"));
  ASSERT_EQ(uploaded.status, 201);
  // The document id is real but belongs to batch, so asking for it through other must give 404. A
  // document must match both ids.
  const Reply wrong = suite->api.get(
      documents_path(other) + "/" + std::to_string(uploaded.body["id"].get<int>()) + "/download",
      suite->token("operator"));
  EXPECT_EQ(wrong.status, 404);
  EXPECT_EQ(wrong.body["detail"], "Документ не найден");
}

TEST_F(DocumentsAndReports, StorageFaultAnswersAPlain500) {
  const json batch = suite->create_batch();
  const Reply uploaded = suite->api.upload(
      documents_path(batch),
      {{.name = "document_type", .content = "confirming", .filename = "", .content_type = ""},
       {.name = "file",
        .content = "x",
        .filename = "lost.pdf",
        .content_type = "application/octet-stream"}},
      suite->token("operator"));
  ASSERT_EQ(uploaded.status, 201);
  // The stored file disappears behind the server's back.
  for (const auto& entry : std::filesystem::directory_iterator(suite->data_dir() / "files")) {
    // Removes every file in the data folder's files directory, not just this document's.
    std::filesystem::remove(entry.path());
  }
  const Reply reply = suite->api.get(
      documents_path(batch) + "/" + std::to_string(uploaded.body["id"].get<int>()) + "/download",
      suite->token("operator"));
  EXPECT_EQ(reply.status, 500);
  // The body is exactly this one-field JSON and says nothing about the fault.
  EXPECT_EQ(reply.raw, R"({"detail":"Внутренняя ошибка сервера"})");
}

TEST_F(DocumentsAndReports, ReportIsStoredListedAndDownloaded) {
  const std::string chief = suite->token("chief");
  const std::string content = all_bytes();
  // Sent as chief with every optional field filled, so each one can be checked in the reply.
  const Reply uploaded = suite->api.upload(
      "reporting/reports",
      {{.name = "report_type", .content = "batches_excel", .filename = "", .content_type = ""},
       {.name = "title",
        .content = "Реестр партий Ordavin 2026-12-14",
        .filename = "",
        .content_type = ""},
       {.name = "file",
        .content = content,
        .filename = "ordavin-otchet-2026-12-14.xlsx",
        .content_type = "application/octet-stream"},
       {.name = "date_from", .content = "2026-12-01", .filename = "", .content_type = ""},
       {.name = "date_to", .content = "2026-12-14", .filename = "", .content_type = ""}},
      chief);
  ASSERT_EQ(uploaded.status, 201) << uploaded.raw;
  const json& report = uploaded.body;
  EXPECT_GT(report["id"].get<int>(), 0);
  EXPECT_EQ(report["title"], "Реестр партий Ordavin 2026-12-14");
  EXPECT_EQ(report["file_name"], "ordavin-otchet-2026-12-14.xlsx");
  EXPECT_EQ(report["report_type"], "batches_excel");
  EXPECT_EQ(report["date_from"], "2026-12-01");
  EXPECT_EQ(report["date_to"], "2026-12-14");
  EXPECT_TRUE(report["created_at"].is_string());

  const Reply list = suite->api.get("reporting/reports", suite->token("ecologist"));
  ASSERT_EQ(list.status, 200);
  ASSERT_FALSE(list.body.empty());
  // The first listed report, read as ecologist, must equal the upload reply in every field.
  EXPECT_EQ(list.body[0], report);

  const Reply download =
      suite->api.get("reporting/reports/" + std::to_string(report["id"].get<int>()) + "/download",
                     suite->token("admin"));
  ASSERT_EQ(download.status, 200);
  EXPECT_EQ(download.raw, content);
  // An ASCII-only name appears unchanged in the plain filename parameter.
  EXPECT_NE(
      header(download, "Content-Disposition").find("filename=\"ordavin-otchet-2026-12-14.xlsx\""),
      std::string::npos);
}

// A report is a whole register: its PDF form may be far above the 20 MB of a batch's document.
TEST_F(DocumentsAndReports, ReportsAbove20MegabytesAreStored) {
  // 21 MiB, above the document limit.
  const std::string content(std::size_t{21} * 1024 * 1024, 'r');
  const Reply uploaded = suite->api.upload(
      "reporting/reports",
      {{.name = "report_type", .content = "operations_pdf", .filename = "", .content_type = ""},
       {.name = "file",
        .content = content,
        .filename = "register.pdf",
        .content_type = "application/octet-stream"}},
      suite->token("chief"));
  ASSERT_EQ(uploaded.status, 201) << uploaded.raw.substr(0, 200);
  const Reply download = suite->api.get(
      "reporting/reports/" + std::to_string(uploaded.body["id"].get<int>()) + "/download",
      suite->token("chief"));
  ASSERT_EQ(download.status, 200);
  EXPECT_EQ(download.raw.size(), content.size());
  // Size is compared first, so a mismatch prints two numbers. This equality uses EXPECT_TRUE so a
  // failure does not print two 21 MiB strings.
  EXPECT_TRUE(download.raw == content);
}

TEST_F(DocumentsAndReports, ReportWithoutPeriodOrTitle) {
  const Reply uploaded = suite->api.upload(
      "reporting/reports",
      {{.name = "report_type", .content = "operations_pdf", .filename = "", .content_type = ""},
       {.name = "file",
        .content = "%PDF",
        .filename = "log.pdf",
        .content_type = "application/octet-stream"}},
      suite->token("ecologist"));
  ASSERT_EQ(uploaded.status, 201) << uploaded.raw;
  // Without a title, the file name becomes the title, and the missing period dates come back as
  // null.
  EXPECT_EQ(uploaded.body["title"], "log.pdf");
  EXPECT_TRUE(uploaded.body["date_from"].is_null());
  EXPECT_TRUE(uploaded.body["date_to"].is_null());
}

TEST_F(DocumentsAndReports, BadReportFieldsAreRefused) {
  // The form has no report_type and a day.month.year date, and both errors must appear together in
  // one 422 detail.
  const Reply reply = suite->api.upload(
      "reporting/reports",
      {{.name = "title", .content = "T", .filename = "", .content_type = ""},
       {.name = "date_from", .content = "01.12.2026", .filename = "", .content_type = ""},
       {.name = "file",
        .content = "x",
        .filename = "r.doc",
        .content_type = "application/octet-stream"}},
      suite->token("chief"));
  ASSERT_EQ(reply.status, 422);
  const std::string text = detail_text(reply.body);
  EXPECT_NE(text.find("Тип отчёта: обязательное поле"), std::string::npos) << text;
  EXPECT_NE(text.find("date_from: ожидается дата ГГГГ-ММ-ДД"), std::string::npos) << text;
  // Id 424242 matches no report, so its download gives 404.
  EXPECT_EQ(suite->api.get("reporting/reports/424242/download", suite->token("chief")).status, 404);
}

}  // namespace
}  // namespace ordavin::server::testing
