// Drives the control screens of the real program against the real reference server: an
// ecologist classifies one batch and rejects another from the queue, and the queue, the
// dashboard and the classification log follow; a chief sees the dashboard without the
// classification tabs; the log exported as a spreadsheet lands on disk, readable by LibreOffice,
// and is filed on the server with the classification reports. Screenshots of the three screens
// in both themes and at both window sizes go to the artifacts folder.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/batch_seed.hpp"
#include "e2e/support/e2e_environment.hpp"
#include "e2e/support/program_page.hpp"
#include "e2e/support/run_support.hpp"
#include "support/demo_users.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string active = "[role=tabpanel][data-active=true] ";

std::string quoted(const std::string& text) {
  return Json(text).dump();
}

// The figure of the dashboard card with that title once the dashboard shows it; -1 without one.
int figure(const ProgramRun& run, const std::string& title) {
  const std::string card = "[...document.querySelectorAll('" + active +
                           ".figure-card')].find((c) => c.querySelector('.figure-title')"
                           ".textContent === " +
                           quoted(title) + ")";
  if (!run.page.wait_until(card)) return -1;
  return std::stoi(run.page.js("return " + card + ".querySelector('.figure-value').textContent")
                       .get<std::string>());
}

// The dashboard's status tiles as "<status>:<count>" texts, in their order.
std::vector<std::string> status_tiles(const ProgramRun& run) {
  return run.page
      .js("return [...document.querySelectorAll('" + active +
          ".status-tile')].map((t) => t.dataset.status + ':' + "
          "t.querySelector('.status-tile-count').textContent)")
      .get<std::vector<std::string>>();
}

// The tiles with the count of `status` moved by `change`.
std::vector<std::string> tiles_moved(std::vector<std::string> tiles, const std::string& status,
                                     int change) {
  for (auto& tile : tiles) {
    if (!tile.starts_with(status + ":")) continue;
    tile = fmt::format("{}:{}", status, std::stoi(tile.substr(status.size() + 1)) + change);
  }
  return tiles;
}

// The count in the shown screen's title "<name> (<count>)" once it is drawn; -1 when it is not.
int title_count(const ProgramRun& run, const std::string& name) {
  const std::string title = "[...document.querySelectorAll('" + active +
                            ".control-title')].map((h) => h.textContent).find((t) => "
                            "t.startsWith(" +
                            quoted(name + " (") + "))";
  if (!run.page.wait_until(title)) return -1;
  const std::string text = run.page.js("return " + title);
  return std::stoi(text.substr(text.rfind('(') + 1));
}

bool title_reads(const ProgramRun& run, const std::string& name, int count) {
  return run.page.wait_until("[...document.querySelectorAll('" + active +
                             ".control-title')].some((h) => h.textContent === " +
                             quoted(name + " (" + std::to_string(count) + ")") + ")");
}

bool status_reads(const ProgramRun& run, const std::string& text) {
  return run.page.wait_until("document.querySelector('" + active +
                             ".alert-success')?.textContent === " + quoted(text));
}

// The log table's rows whose batch cell starts with `prefix`, each as its six cells' texts.
std::vector<std::vector<std::string>> log_rows(const ProgramRun& run, const std::string& prefix) {
  return run.page
      .js("return [...document.querySelectorAll('" + active +
              ".log-table tbody tr')].map((r) => [...r.cells].map((c) => c.innerText))"
              ".filter((cells) => cells[0].startsWith(arguments[0]))",
          Json::array({prefix}))
      .get<std::vector<std::vector<std::string>>>();
}

// Opens a decision dialog from the queue's row button and writes its text.
void open_decision(const ProgramRun& run, const std::string& action, const std::string& code,
                   const std::string& text) {
  run.page.click(run.page.find(active + "button[aria-label=" + quoted(action + " " + code) + "]"));
  ASSERT_TRUE(run.page.wait_until("document.querySelector('[role=dialog] textarea')"));
  run.page.type(run.page.find("[role=dialog] textarea"), text);
}

TEST_F(E2eTest, EcologistClassifiesOneBatchRejectsAnotherAndTheDashboardAndTheLogFollow) {
  const auto& ecologist = testing::demo_user("ecologist");
  const ProgramRun run;
  seed_batches(run.session, testing::demo_user("operator"), "E2E", 3);

  run.page.sign_in_to_main(ecologist.email, ecologist.password);
  ASSERT_EQ(run.page.active_tab(), "Обзор");
  const int pending = figure(run, "Очередь классификации");
  const int total = figure(run, "Всего партий");
  ASSERT_GE(pending, 3);
  ASSERT_GE(total, 3);
  const auto tiles = status_tiles(run);

  run.page.open_tab("Журнал классификации");
  const int logged = title_count(run, "Журнал классификации");
  ASSERT_GE(logged, 0);

  // The dashboard's queue card opens the queue for the ecologist.
  run.page.open_tab("Обзор");
  run.page.click(run.page.find(active + "button.figure-card"));
  ASSERT_EQ(run.page.active_tab(), "Классификация");
  ASSERT_TRUE(title_reads(run, "Очередь классификации", pending));

  // The dialog covers the header's theme toggle: it is shot in one theme, cancelled, and opened
  // again in the other.
  for (int turn = 0; turn < 2; ++turn) {
    open_decision(run, "Подтвердить", "E2E-0001", "Класс подтверждён паспортом отхода");
    run.shoot_sizes("control-classify-dialog");
    run.page.click(run.page.button("Отмена"));
    ASSERT_TRUE(run.page.wait_until("document.querySelector('[role=dialog]') === null"));
    run.toggle_theme();
  }
  open_decision(run, "Подтвердить", "E2E-0001", "Класс подтверждён паспортом отхода");
  run.page.click(run.page.find("[role=dialog] button[data-variant=default]"));
  ASSERT_TRUE(status_reads(run, "Партия E2E-0001 классифицирована"));
  ASSERT_TRUE(title_reads(run, "Очередь классификации", pending - 1));

  open_decision(run, "Отклонить", "E2E-0002", "Нет паспорта отхода");
  run.shoot_sizes("control-reject-dialog");
  run.page.click(run.page.find("[role=dialog] button[data-variant=danger]"));
  ASSERT_TRUE(status_reads(run, "Партия E2E-0002 отклонена"));
  ASSERT_TRUE(title_reads(run, "Очередь классификации", pending - 2));
  EXPECT_EQ(run.page.js("return document.querySelector('[role=dialog]') === null"), true);
  EXPECT_EQ(run.page.js("return [...document.querySelectorAll('" + active +
                        ".queue-code')].map((c) => c.textContent).filter((c) => "
                        "c.startsWith('E2E-'))"),
            Json::array({"E2E-0003"}));

  run.page.click(run.page.find(active + "button[aria-label='История E2E-0003']"));
  ASSERT_TRUE(run.page.wait_until("document.querySelector('" + active +
                                  ".history-panel .control-empty')?.textContent === "
                                  "'Нет записей'"));
  run.shoot_sizes_and_themes("control-queue");

  run.page.open_tab("Обзор");
  EXPECT_EQ(figure(run, "Всего партий"), total);
  EXPECT_TRUE(run.page.wait_until("[...document.querySelectorAll('" + active +
                                  ".figure-card')].some((c) => c.textContent === " +
                                  quoted("Очередь классификации" + std::to_string(pending - 2)) +
                                  ")"));
  // Two batches left "accepted": one for "classified", one for "rejected".
  EXPECT_EQ(
      status_tiles(run),
      tiles_moved(tiles_moved(tiles_moved(tiles, "accepted", -2), "classified", 1), "rejected", 1));
  run.shoot_sizes_and_themes("control-dashboard");

  run.page.open_tab("Журнал классификации");
  ASSERT_TRUE(title_reads(run, "Журнал классификации", logged + 2));
  auto rows = log_rows(run, "E2E-");
  ASSERT_EQ(rows.size(), 2U);
  // The two decisions may fall within one second, where their order is the batch list's.
  std::ranges::sort(rows);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 6U);
    EXPECT_EQ(row[5], ecologist.full_name);
  }
  EXPECT_TRUE(rows[0][0].starts_with("E2E-0001"));
  EXPECT_EQ(rows[0][2], "Классификация");
  EXPECT_EQ(rows[0][3], "IV → IV");
  EXPECT_EQ(rows[0][4], "Класс подтверждён паспортом отхода");
  EXPECT_TRUE(rows[1][0].starts_with("E2E-0002"));
  EXPECT_EQ(rows[1][2], "Отклонение");
  EXPECT_EQ(rows[1][4], "Нет паспорта отхода");
  run.shoot_sizes_and_themes("control-log");
}

TEST_F(E2eTest, ChiefSeesTheDashboardButNoClassificationTabs) {
  const auto& chief = testing::demo_user("chief");
  const ProgramRun run;
  run.page.sign_in_to_main(chief.email, chief.password);
  const auto tabs = run.page.tab_labels();
  EXPECT_EQ(run.page.active_tab(), "Обзор");
  EXPECT_EQ(std::ranges::count(tabs, "Классификация"), 0);
  EXPECT_EQ(std::ranges::count(tabs, "Журнал классификации"), 0);
  ASSERT_TRUE(
      run.page.wait_until("document.querySelectorAll('" + active + ".figure-card').length === 3"));
  // The queue's card is no shortcut for a chief; the other two open their tabs.
  EXPECT_EQ(
      run.page.js("return document.querySelectorAll('" + active + "button.figure-card').length"),
      2);
  run.page.click(run.page.find(active + "button.figure-card"));
  EXPECT_EQ(run.page.active_tab(), "Партии");
}

TEST_F(E2eTest, TheLogExportedAsASpreadsheetIsSavedAndFiledOnTheServer) {
  const auto& ecologist = testing::demo_user("ecologist");
  const fs::path chosen = E2eEnvironment::root() / "exports" / "Журнал классификации.xlsx";
  fs::create_directories(chosen.parent_path());
  E2eEnvironment::set_dialog_script({{"save", {chosen.string()}}});
  const ProgramRun run;
  seed_batches(run.session, testing::demo_user("operator"), "EXP", 1, &ecologist);

  run.page.sign_in_to_main(ecologist.email, ecologist.password);
  run.page.open_tab("Журнал классификации");
  ASSERT_GE(title_count(run, "Журнал классификации"), 1);
  run.page.click(run.page.button("Экспорт"));
  run.page.click(run.page.find("[role=dialog] button[data-format=excel]"));
  const std::string result = "document.querySelector('" + active + ".export-result')?.textContent";
  ASSERT_TRUE(run.page.wait_until(result + "?.includes('Загружено на сервер')", 60s))
      << run.page.js("return " + result + " ?? ''").dump();
  const std::string line = run.page.js("return " + result);
  EXPECT_TRUE(line.starts_with("Файл сохранён: " + chosen.string() + " · Загружено на сервер (#"))
      << line;

  const auto requests = E2eEnvironment::dialog_requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back()["dialog"], "save");
  EXPECT_EQ(requests.back()["filters"], Json::parse(R"([{"name":"Excel","extensions":["xlsx"]}])"));

  // LibreOffice reads the saved file: the headers and the seeded decision with its author.
  ASSERT_TRUE(fs::exists(chosen));
  const std::string csv =
      libreoffice_text(chosen, "csv:Text - txt - csv (StarCalc):44,34,76", "csv");
  EXPECT_NE(csv.find("Партия,Название,Дата,Тип,Было,Стало,Примечание,Пользователь"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("EXP-0001"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Класс подтверждён паспортом отхода"), std::string::npos) << csv;
  EXPECT_NE(csv.find(ecologist.full_name), std::string::npos) << csv;

  // The server lists it with the classification reports under the id the result line gave.
  const std::string id = line.substr(line.rfind('#') + 1, line.rfind(')') - line.rfind('#') - 1);
  const Json reports = api(run.session, "GET", "reporting/reports");
  const auto filed = std::ranges::find_if(reports, [&](const Json& report) {
    return std::to_string(report.at("id").get<int>()) == id;
  });
  ASSERT_NE(filed, reports.end()) << reports.dump();
  EXPECT_EQ((*filed)["report_type"], "classification_excel");
  EXPECT_TRUE((*filed)["file_name"].get<std::string>().ends_with(".xlsx")) << filed->dump();
  run.shoot_sizes_and_themes("control-log-exported");
}

}  // namespace
}  // namespace ordavin::e2e
