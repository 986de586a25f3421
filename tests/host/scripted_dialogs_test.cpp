/*
 * Tests ScriptedDialogs, a wrapper around a platform that answers save, open and launch requests
 * from a JSON script file instead of showing anything. Each request is appended as one JSON line
 * to the file named by the script's "record" key. Answers are taken from each list in order, and
 * the script is reread for every request while the position in each list carries over. Calls the
 * script does not cover go straight to the wrapped platform. recorded() reads the record file back
 * for comparison.
 */
#include "scripted_dialogs.hpp"

#include <gtest/gtest.h>

#include <fstream>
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

// Parses one JSON document per line; if the file is missing, the stream fails and the vector stays
// empty.
std::vector<Json> recorded(const std::filesystem::path& path) {
  std::vector<Json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

class ScriptedDialogsTest : public ::testing::Test {
 protected:
  void write_script(const Json& script) const {
    ASSERT_TRUE(write_file_replacing(m_script, script.dump()));
  }

  TempDir m_dir;
  std::filesystem::path m_script = m_dir.path() / "dialogs.json";
  std::filesystem::path m_record = m_dir.path() / "dialogs.jsonl";
  FakePlatform m_inner;
  // Built from m_inner and m_script, both declared above it so they exist first. The script file
  // need not exist yet, because it is read per request.
  ScriptedDialogs m_dialogs{m_inner, m_script};
};

TEST_F(ScriptedDialogsTest, AnswersSaveDialogsInOrderThenCancels) {
  // The null entry answers the second save as cancelled. The third save, past the end of the list,
  // is also cancelled. All three are recorded, and none reaches m_inner.
  write_script({{"save", {"/tmp/a.xlsx", nullptr}}, {"record", m_record.string()}});
  const SaveDialogRequest request{.suggested_name = "Отчёт.xlsx",
                                  .filters = {{.name = "Excel", .extensions = {"xlsx"}}},
                                  .title = ""};
  EXPECT_EQ(m_dialogs.save_dialog(request).value(),
            std::optional<std::filesystem::path>("/tmp/a.xlsx"));
  EXPECT_EQ(m_dialogs.save_dialog(request).value(), std::nullopt);
  EXPECT_EQ(m_dialogs.save_dialog(request).value(), std::nullopt);
  EXPECT_TRUE(m_inner.save_requests.empty());

  const auto lines = recorded(m_record);
  ASSERT_EQ(lines.size(), 3U);
  // Each record line carries the dialog kind plus every request field, the empty title included.
  EXPECT_EQ(
      lines[0].dump(),
      R"({"dialog":"save","suggested_name":"Отчёт.xlsx","title":"","filters":[{"name":"Excel","extensions":["xlsx"]}]})");
}

TEST_F(ScriptedDialogsTest, AnswersOpenDialogsAndTheLauncherWithoutStartingAnything) {
  write_script({{"open", {{"/tmp/scan.pdf"}, Json::array()}},
                {"launch", {true, "нет приложения"}},
                {"record", m_record.string()}});
  EXPECT_EQ(m_dialogs.open_dialog({}).value(), std::vector<std::filesystem::path>{"/tmp/scan.pdf"});
  EXPECT_TRUE(m_dialogs.open_dialog({}).value().empty());

  EXPECT_TRUE(m_dialogs.open_with_default_application("/tmp/a.doc"));
  EXPECT_EQ(m_dialogs.open_with_default_application("/tmp/b.doc").error(), "нет приложения");
  EXPECT_TRUE(m_dialogs.open_with_default_application("/tmp/c.doc"));
  EXPECT_TRUE(m_inner.opened.empty());

  const auto lines = recorded(m_record);
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[2], Json({{"launch", "/tmp/a.doc"}}));
  EXPECT_EQ(lines[4], Json({{"launch", "/tmp/c.doc"}}));
}

TEST_F(ScriptedDialogsTest, RereadsTheScriptSoAnswersCanBeAddedWhileRunning) {
  write_script({{"save", {"/tmp/first.pdf"}}});
  EXPECT_EQ(m_dialogs.save_dialog({}).value(),
            std::optional<std::filesystem::path>("/tmp/first.pdf"));
  // The rewritten script still lists first.pdf at position 0. The position already used skips it,
  // so the next save gets second.pdf.
  write_script({{"save", {"/tmp/first.pdf", "/tmp/second.pdf"}}});
  EXPECT_EQ(m_dialogs.save_dialog({}).value(),
            std::optional<std::filesystem::path>("/tmp/second.pdf"));
}

TEST_F(ScriptedDialogsTest, FailsEveryRequestWhenTheScriptIsMissingOrBroken) {
  // Before any script file exists, every kind of request fails with the same prefix. An unparsable
  // file ("[1,2") fails the same way.
  EXPECT_TRUE(m_dialogs.save_dialog({}).error().starts_with("Сценарий диалогов: "));
  ASSERT_TRUE(write_file_replacing(m_script, "[1,2"));
  EXPECT_TRUE(m_dialogs.open_dialog({}).error().starts_with("Сценарий диалогов: "));
  EXPECT_TRUE(
      m_dialogs.open_with_default_application("/x").error().starts_with("Сценарий диалогов: "));
}

TEST_F(ScriptedDialogsTest, PassesEverythingElseToThePlatform) {
  m_inner.data_dir = "/data";
  EXPECT_EQ(m_dialogs.user_data_dir(), "/data");
  EXPECT_EQ(m_dialogs.executable_path().value(), m_inner.executable);
  // Exit requests and the path queries are forwarded unchanged to the wrapped fake.
  ASSERT_TRUE(m_dialogs.request_exit(0));
  EXPECT_EQ(m_inner.exit_codes, std::vector<int>{0});
}

// No wrapper is made while the variable is unset. When it is set, a wrapper is returned even
// though the named file is never created here.
TEST(ScriptedDialogsFromEnvironment, WrapsOnlyWhenTheVariableNamesAScript) {
  FakePlatform inner;
  {
    const ScopedEnv unset(scripted_dialogs_variable, std::nullopt);
    EXPECT_EQ(scripted_dialogs_from_environment(inner), nullptr);
  }
  const ScopedEnv set(scripted_dialogs_variable, "/tmp/dialogs.json");
  EXPECT_NE(scripted_dialogs_from_environment(inner), nullptr);
}

}  // namespace
}  // namespace ordavin
