// Drives the reports screen through the real program against the real reference server: a chief
// narrows the batch register by status and period and reads the totals, exports it as PDF through
// the scripted save dialog, finds the file on disk and the report in the list of stored reports,
// and downloads it back into the reports folder, where it opens through the scripted launcher
// with the very bytes that were filed. The PDFs are read back with poppler's pdfinfo, pdfimages
// and pdftoppm: A4 landscape pages, one JPEG picture each, none blank, more pages for more rows.
// Screenshots go to the artifacts folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/support/batch_seed.hpp"
#include "e2e/support/e2e_environment.hpp"
#include "e2e/support/pdf_reading.hpp"
#include "e2e/support/program_page.hpp"
#include "e2e/support/run_support.hpp"
#include "support/demo_users.hpp"
#include "support/temp_dir.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* screen = "[role=tabpanel][data-active=true] .reports-screen";

// Sets a control of the screen found by its accessible name, as a person editing it does: the
// value through the element's own setter, then the events the page listens to.
void set_control(const ProgramRun& run, const std::string& label, const std::string& value) {
  run.page.js(R"(
    const [root, label, value] = arguments;
    const control = document.querySelector(root + ' [aria-label="' + label + '"]');
    const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(control), 'value').set;
    setter.call(control, value);
    control.dispatchEvent(new Event('input', { bubbles: true }));
    control.dispatchEvent(new Event('change', { bubbles: true }));
  )",
              Json::array({screen, label, value}));
}

// The totals' titles and values, e.g. {"Партий", "2"}.
std::vector<std::pair<std::string, std::string>> totals(const ProgramRun& run) {
  const Json shown = run.page.js(R"(
    return [...document.querySelectorAll(arguments[0] + ' .report-total')].map((card) => [
      card.querySelector('.report-total-title').textContent,
      card.querySelector('.report-total-value').textContent]);
  )",
                                 Json::array({screen}));
  return shown.get<std::vector<std::pair<std::string, std::string>>>();
}

std::string text_of(const ProgramRun& run, const std::string& css) {
  return run.page
      .js("return document.querySelector(arguments[0])?.textContent ?? ''", Json::array({css}))
      .get<std::string>();
}

std::vector<std::string> register_codes(const ProgramRun& run) {
  return run.page
      .js("return [...document.querySelectorAll(arguments[0] + ' .batch-report-code')]"
          ".map((cell) => cell.textContent)",
          Json::array({screen}))
      .get<std::vector<std::string>>();
}

bool batch_count_is(const ProgramRun& run, int count) {
  return run.page.wait_until("document.querySelector('" + std::string(screen) +
                             " .report-total-value')?.textContent === '" + std::to_string(count) +
                             "'");
}

// Exports the register as PDF with the format dialog and waits for the result line.
std::string export_pdf(const ProgramRun& run) {
  run.page.click(run.page.button("Экспорт и загрузка на сервер"));
  run.page.click(run.page.find("[data-format=pdf]"));
  const std::string line = std::string(screen) + " .export-result";
  if (!run.page.wait_until("document.querySelector('" + line + "')?.textContent.includes('·')",
                           120s)) {
    throw std::runtime_error("the export gave no result line");
  }
  return text_of(run, line);
}

std::vector<Json> requests_with(const std::string& key) {
  std::vector<Json> found;
  for (const Json& request : E2eEnvironment::dialog_requests()) {
    if (request.contains(key)) found.push_back(request);
  }
  return found;
}

TEST_F(E2eTest, ChiefFiltersTheRegisterExportsItAsPdfAndDownloadsTheStoredReportBack) {
  const fs::path saved = E2eEnvironment::root() / "Реестр партий.pdf";
  E2eEnvironment::set_dialog_script({{"save", {saved.string()}}, {"launch", {true}}});

  const ProgramRun run;
  ASSERT_TRUE(page_loaded(run.session));
  std::string today;
  {
    const ServerSignIn signed_in(run.session, testing::demo_user("operator"));
    for (const auto& [code, tons] : {std::pair{"R-1", 2.5}, {"R-2", 1.25}, {"R-3", 4.0}}) {
      today = api(run.session, "POST", "accounting/batches", batch_record(code, tons))
                  .at("received_at")
                  .get<std::string>()
                  .substr(0, 10);
    }
  }
  {
    const ServerSignIn signed_in(run.session, testing::demo_user("ecologist"));
    const Json batches = api(run.session, "GET", "accounting/batches");
    for (const Json& batch : batches) {
      if (batch["code"] != "R-3") continue;
      api(run.session, "PATCH",
          "accounting/batches/" + std::to_string(batch["id"].get<int>()) + "/reject",
          {{"reason", "Нет паспорта отхода"}});
    }
  }

  const auto& chief = testing::demo_user("chief");
  run.page.sign_in_to_main(chief.email, chief.password);
  run.page.open_tab("Отчёты");
  ASSERT_TRUE(batch_count_is(run, 3));
  EXPECT_EQ(register_codes(run).size(), 3U);

  // Status and period narrow the register and its totals; a period after today leaves nothing.
  set_control(run, "Статус", "Принят");
  set_control(run, "С даты", today);
  set_control(run, "По дату", today);
  ASSERT_TRUE(batch_count_is(run, 2));
  EXPECT_EQ(totals(run), (std::vector<std::pair<std::string, std::string>>{
                             {"Партий", "2"}, {"Объём, т", "3.75"}, {"Операций", "0"}}));
  std::vector<std::string> codes = register_codes(run);
  std::ranges::sort(codes);
  EXPECT_EQ(codes, (std::vector<std::string>{"R-1", "R-2"}));
  set_control(run, "Статус", "Отклонён");
  ASSERT_TRUE(batch_count_is(run, 1));
  EXPECT_EQ(register_codes(run), std::vector<std::string>{"R-3"});
  set_control(run, "С даты", "2999-01-01");
  ASSERT_TRUE(batch_count_is(run, 0));
  set_control(run, "С даты", today);
  set_control(run, "Статус", "Принят");
  ASSERT_TRUE(batch_count_is(run, 2));
  run.shoot_sizes_and_themes("reports-filtered");

  // Exported as PDF: saved where the dialog said, filed on the server.
  const std::string result = export_pdf(run);
  std::smatch filed;
  ASSERT_TRUE(std::regex_match(
      result, filed,
      std::regex("Файл сохранён: " + saved.string() + R"( · Загружено на сервер \(#(\d+)\))")))
      << result;
  const std::string pdf = testing::read_file(saved);
  ASSERT_TRUE(pdf.starts_with("%PDF-")) << pdf.substr(0, 16);
  const std::vector<PdfPage> pages = pdf_pages(saved);
  EXPECT_EQ(pages.size(), 1U);
  expect_a4_landscape_jpeg_pages(pages);
  const std::vector<Json> saves = requests_with("dialog");
  ASSERT_EQ(saves.size(), 1U);
  EXPECT_EQ(saves[0]["suggested_name"], "ordavin-otchet-" + today + ".pdf");

  // The stored list shows it; its download lands in the reports folder with the filed bytes and
  // opens through the launcher.
  const std::string item = std::string(screen) + " .stored-report";
  ASSERT_TRUE(run.page.wait_until("document.querySelector('" + item +
                                  " .stored-report-details')?.textContent.startsWith('Отчёт PDF')"))
      << text_of(run, std::string(screen) + " .stored-reports");
  EXPECT_EQ(text_of(run, item + " .stored-report-name"), "Реестр партий Ordavin " + today);
  run.shoot_sizes_and_themes("reports-exported");
  run.page.click(run.page.find(item + " button"));
  ASSERT_TRUE(run.page.wait_until("document.querySelector('" + std::string(screen) +
                                  " .stored-reports-line')?.textContent.startsWith('Скачано: ')"));
  ASSERT_TRUE(eventually([] { return !requests_with("launch").empty(); }));
  const fs::path downloaded = requests_with("launch").back()["launch"].get<std::string>();
  EXPECT_EQ(downloaded.filename(), "ordavin-otchet-" + today + ".pdf");
  EXPECT_EQ(downloaded.parent_path().filename(), "reports");
  EXPECT_EQ(testing::read_file(downloaded), pdf);
}

TEST_F(E2eTest, RegisterPdfHasMorePagesForMoreRows) {
  const fs::path one = E2eEnvironment::root() / "one.pdf";
  const fs::path many = E2eEnvironment::root() / "many.pdf";
  E2eEnvironment::set_dialog_script({{"save", {one.string(), many.string()}}});
  const ProgramRun run;
  ASSERT_TRUE(page_loaded(run.session));
  {
    const ServerSignIn signed_in(run.session, testing::demo_user("operator"));
    api(run.session, "POST", "accounting/batches", batch_record("ONE-1", 1));
    for (int i = 1; i <= 120; ++i) {
      api(run.session, "POST", "accounting/batches", batch_record("MANY-" + std::to_string(i), 1));
    }
  }
  const auto& chief = testing::demo_user("chief");
  run.page.sign_in_to_main(chief.email, chief.password);
  run.page.open_tab("Отчёты");
  ASSERT_TRUE(run.page.wait_until("document.querySelector('" + std::string(screen) + "')"));

  std::vector<std::size_t> page_counts;
  for (const auto& [search, rows, file] : {std::tuple{"ONE-", 1, one}, {"MANY-", 120, many}}) {
    set_control(run, "Поиск по партиям отчёта", search);
    ASSERT_TRUE(batch_count_is(run, rows));
    EXPECT_TRUE(export_pdf(run).starts_with("Файл сохранён: " + file.string()));
    const std::vector<PdfPage> pages = pdf_pages(file);
    expect_a4_landscape_jpeg_pages(pages);
    const std::vector<double> ink = page_ink(file, E2eEnvironment::root() / search);
    EXPECT_EQ(ink.size(), pages.size());
    EXPECT_TRUE(std::ranges::all_of(ink, [](double share) { return share > 0; }))
        << "a blank page in " << file << ": " << ::testing::PrintToString(ink);
    page_counts.push_back(pages.size());
  }
  EXPECT_EQ(page_counts[0], 1U);
  // About two dozen rows fit a page.
  EXPECT_GE(page_counts[1], 3U);
}

}  // namespace
}  // namespace ordavin::e2e
