// Drives the real program through WebKitWebDriver to save, export and open documents, with the
// file dialogs and the default-application launcher answered by a dialog script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/e2e_environment.hpp"
#include "e2e/support/run_support.hpp"
#include "support/temp_dir.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;

// The cast through unsigned char keeps bytes above 127, such as those of UTF-8 Cyrillic text, from
// turning into negative numbers in the array.
Json bytes_of(std::string_view text) {
  Json bytes = Json::array();
  for (const char c : text) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

class DocumentsTest : public ::testing::Test {
 protected:
  // One program session serves the whole suite. Its dialog script is set before the session
  // starts, with one save answer and two launch answers that the tests draw on in turn.
  static void SetUpTestSuite() {
    root = E2eEnvironment::root();
    fs::create_directories(root / "exports");
    E2eEnvironment::set_dialog_script(
        {{"save", {(root / "exports" / "Отчёт.xlsx").string()}}, {"launch", {true, true}}});
    session = std::make_unique<Session>(E2eEnvironment::driver(), program_path(),
                                        std::vector<std::string>{"--automation"});
    ASSERT_TRUE(page_loaded(*session)) << "the page never finished loading";
  }

  static void TearDownTestSuite() { session.reset(); }

  // When a command gives no answer, this records a non-fatal failure with the error text and
  // returns null JSON, so the caller's comparison fails rather than value() throwing.
  static Json invoke(const std::string& command, const Json& args) {
    auto answer = invoke_command(*session, command, args);
    EXPECT_TRUE(answer.has_value()) << answer.error();
    return answer.value_or(Json());
  }

  static inline fs::path root;
  static inline std::unique_ptr<Session> session;
};

TEST_F(DocumentsTest, SavesAnActThenOpensItWithTheDefaultApplication) {
  const std::string act = "<html><body>Акт приёма партии</body></html>";
  const Json saved =
      invoke("save_document_bytes",
             {{"filename", "../Акт №1.doc"}, {"bytes", bytes_of(act)}, {"subfolder", "acts"}});
  const fs::path expected =
      root / "data" / "ru.ordavin.desktop" / "Ordavin" / "acts" / "Акт №1.doc";
  // Commands answer {"value": ...} on success and {"error": ...} on failure.
  ASSERT_EQ(saved, Json({{"value", expected.string()}}));
  EXPECT_EQ(testing::read_file(expected), act);

  EXPECT_EQ(invoke("open_document", {{"path", expected.string()}}), Json({{"value", nullptr}}));
  const auto lines = E2eEnvironment::dialog_requests();
  ASSERT_FALSE(lines.empty());
  // Opening goes through the scripted launcher, so its request is the newest line in the log and
  // names the saved path.
  EXPECT_EQ(lines.back(), Json({{"launch", expected.string()}}));
}

TEST_F(DocumentsTest, ExportsAReportThroughTheSaveDialogThenCancels) {
  const std::string report = "PK\x03\x04 report";
  const Json exported =
      invoke("export_file_bytes", {{"filename", "Отчёт.XLSX"}, {"bytes", bytes_of(report)}});
  const fs::path chosen = root / "exports" / "Отчёт.xlsx";
  ASSERT_EQ(exported, Json({{"value", chosen.string()}}));
  EXPECT_EQ(testing::read_file(chosen), report);

  // The script has no second answer: the dialog is cancelled and nothing is written.
  EXPECT_EQ(invoke("export_file_bytes", {{"filename", "second.pdf"}, {"bytes", bytes_of("x")}}),
            Json({{"value", nullptr}}));
  std::vector<Json> saves;
  // The log also holds launch lines, so only the lines whose dialog is "save" are counted; the
  // earlier test asked for no save.
  for (const auto& line : E2eEnvironment::dialog_requests()) {
    if (line.value("dialog", "") == "save") saves.push_back(line);
  }
  ASSERT_EQ(saves.size(), 2U);
  EXPECT_EQ(saves[0]["suggested_name"], "Отчёт.XLSX");
  EXPECT_EQ(saves[0]["filters"], Json::parse(R"([{"name":"Excel","extensions":["xlsx"]}])"));
  EXPECT_EQ(saves[1]["filters"], Json::parse(R"([{"name":"PDF","extensions":["pdf"]}])"));
  EXPECT_EQ(fs::directory_iterator(root / "exports")->path().filename(), "Отчёт.xlsx");
}

TEST_F(DocumentsTest, RefusesToOpenAStoredScriptAndReportsADeletedFile) {
  const fs::path picked = root / "picked.sh";
  // A shell script stored as a batch document is copied into documents under the batch code and a
  // kind name, with its .sh extension kept.
  std::ofstream(picked) << "#!/bin/sh\necho run\n";
  const Json stored =
      invoke("store_batch_document",
             {{"sourcePath", picked.string()}, {"batchCode", "B-1"}, {"docKind", "confirming"}});
  const fs::path copy =
      root / "data" / "ru.ordavin.desktop" / "Ordavin" / "documents" / "B-1_подтверждение.sh";
  ASSERT_EQ(stored, Json({{"value", copy.string()}}));

  // Comparing the request count before and after shows the program refused the file without asking
  // the launcher.
  const std::size_t launches_before = E2eEnvironment::dialog_requests().size();
  const Json refused = invoke("open_document", {{"path", copy.string()}});
  ASSERT_TRUE(refused.contains("error")) << refused.dump();
  EXPECT_TRUE(refused["error"].get<std::string>().starts_with("Не удалось открыть файл: "));
  EXPECT_EQ(E2eEnvironment::dialog_requests().size(), launches_before);

  // Once the copy is gone, the program answers with its fixed not-found error instead.
  fs::remove(copy);
  EXPECT_EQ(invoke("open_document", {{"path", copy.string()}}),
            Json({{"error", "Файл не найден на этом компьютере"}}));
}

TEST_F(DocumentsTest, LoadsTheCatalogShippedBesideTheProgram) {
  const Json loaded = invoke("load_fkko_catalog", Json::object());
  // The catalog is long, so the failure message trims the dump to 300 characters.
  ASSERT_TRUE(loaded.contains("value")) << loaded.dump().substr(0, 300);
  const auto text = loaded["value"].get<std::string>();
  EXPECT_TRUE(text.starts_with(R"([{"code":"FKKO-)")) << text.substr(0, 100);
  EXPECT_NE(text.find(R"("recycling_technology":)"), std::string::npos);
}

}  // namespace
}  // namespace ordavin::e2e
