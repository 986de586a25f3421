// A chief exports a register of 5,000 batches as PDF through the real program and a real
// reference server that has the batches from its seed. While the PDF is written the page keeps
// answering and its progress line moves on; the file comes out whole: A4 landscape pages with one
// JPEG picture each, as many as about two dozen rows a page make, and no blank page, as poppler's
// pdfinfo, pdfimages and pdftoppm read it; it is filed on the server with all its bytes and shows
// in the list of stored reports. And the bridge hands the whole register over again and again.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/batch_seed.hpp"
#include "e2e/support/e2e_environment.hpp"
#include "e2e/support/pdf_reading.hpp"
#include "e2e/support/program_page.hpp"
#include "e2e/support/run_support.hpp"
#include "support/demo_users.hpp"
#include "support/reference_server.hpp"
#include "support/temp_dir.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int register_size = 5000;
constexpr const char* screen = "[role=tabpanel][data-active=true] .reports-screen";

// The suite's own server: the reference server on the address the program takes (the
// environment's port), with a data folder of its own and the demo seed plus the register's
// batches, which it registers as it starts. The environment's server never starts in this suite.
class LongRegister : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path seed = E2eEnvironment::root() / "long-register-seed.json";
    write_seed_with_batches(seed, testing::demo_user("operator"), "R", register_size);
    server = std::make_unique<testing::ReferenceServer>(
        E2eEnvironment::root() / "long-register-server", seed, E2eEnvironment::server().port());
    server->start();
  }
  static void TearDownTestSuite() { server.reset(); }

  inline static std::unique_ptr<testing::ReferenceServer> server;
};

std::string today_utc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::array<char, 16> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%d", &utc);
  return text.data();
}

std::string text_of(const ProgramRun& run, const std::string& css) {
  return run.page
      .js("return document.querySelector(arguments[0])?.textContent ?? ''", Json::array({css}))
      .get<std::string>();
}

struct ExportWatch {
  std::vector<std::string> progress;  // each text the progress line showed, in order
  std::string result;                 // the result line; empty when it never came
  std::chrono::steady_clock::duration took{};
};

// Exports the register as PDF with the format dialog and reads the progress and result lines
// through the page every half second until the result comes. Each read is a script the page must
// answer within the driver's script limit, or the read throws: a window held up fails the test.
ExportWatch export_pdf_watching(const ProgramRun& run, std::chrono::seconds patience) {
  run.page.click(run.page.button("Экспорт и загрузка на сервер"));
  const auto began = std::chrono::steady_clock::now();
  run.page.click(run.page.find("[data-format=pdf]"));
  ExportWatch watch;
  while (std::chrono::steady_clock::now() - began < patience) {
    const Json lines = run.page.js(R"(
      const [root] = arguments;
      const text = (css) => document.querySelector(root + ' ' + css)?.textContent ?? '';
      return [text('.export-progress'), text('.export-result')];
    )",
                                   Json::array({screen}));
    const std::string progress = lines[0];
    if (!progress.empty() && (watch.progress.empty() || watch.progress.back() != progress)) {
      watch.progress.push_back(progress);
    }
    if (const std::string result = lines[1]; !result.empty()) {
      watch.result = result;
      break;
    }
    std::this_thread::sleep_for(500ms);
  }
  watch.took = std::chrono::steady_clock::now() - began;
  return watch;
}

// The rows done of each progress text of the writing phase, in order.
std::vector<int> rows_done(const std::vector<std::string>& progress) {
  static const std::regex building(R"(Формирование отчёта: строк (\d+) из (\d+), страниц \d+)");
  std::vector<int> done;
  for (const std::string& text : progress) {
    std::smatch found;
    if (std::regex_match(text, found, building) && found[2] == std::to_string(register_size)) {
      done.push_back(std::stoi(found[1]));
    }
  }
  return done;
}

// The answer that carries the whole register is several megabytes; answering it again and again
// once crashed the program by the third time.
TEST_F(LongRegister, ProgramAnswersTheWholeRegisterAgainAndAgain) {
  const ProgramRun run;
  ASSERT_TRUE(page_loaded(run.session));
  const ServerSignIn signed_in(run.session, testing::demo_user("chief"));
  for (int call = 1; call <= 10; ++call) {
    EXPECT_EQ(api(run.session, "GET", "accounting/batches").size(),
              static_cast<std::size_t>(register_size))
        << "call " << call;
  }
}

TEST_F(LongRegister, ChiefExportsTheWholeRegisterAsAPdfOfFullPages) {
  const fs::path saved = E2eEnvironment::root() / "register-5000.pdf";
  E2eEnvironment::set_dialog_script({{"save", {saved.string()}}});
  const std::string today = today_utc();

  const ProgramRun run;
  ASSERT_TRUE(page_loaded(run.session));
  const auto& chief = testing::demo_user("chief");
  run.page.sign_in_to_main(chief.email, chief.password);
  run.page.open_tab("Отчёты");
  // Batch n weighs 0.5 + 0.25 * (n % 10) t: 500 batches of each of ten weights.
  ASSERT_TRUE(run.page.wait_until("document.querySelector('" + std::string(screen) +
                                      " .report-total-value')?.textContent === '" +
                                      std::to_string(register_size) + "'",
                                  120s))
      << text_of(run, screen);
  const Json volume = run.page.js(R"(
    const card = [...document.querySelectorAll(arguments[0] + ' .report-total')]
      .find((total) => total.querySelector('.report-total-title').textContent === 'Объём, т');
    return card?.querySelector('.report-total-value').textContent ?? null;
  )",
                                  Json::array({screen}));
  EXPECT_EQ(volume, "8125.00");

  const ExportWatch watch = export_pdf_watching(run, 600s);
  std::smatch filed;
  ASSERT_TRUE(std::regex_match(
      watch.result, filed,
      std::regex("Файл сохранён: " + saved.string() + R"( · Загружено на сервер \(#(\d+)\))")))
      << "result line: " << watch.result;
  // The page answered while the PDF was written, and showed the rows done moving on.
  const std::vector<int> done = rows_done(watch.progress);
  EXPECT_GE(done.size(), 3U) << ::testing::PrintToString(watch.progress);
  EXPECT_TRUE(std::ranges::is_sorted(done)) << ::testing::PrintToString(done);
  run.shoot("long-register-exported");

  const auto bytes = fs::file_size(saved);
  const std::vector<PdfPage> pages = pdf_pages(saved);
  std::cout << "PDF of " << register_size << " rows: " << pages.size() << " pages, " << bytes
            << " bytes, exported in "
            << std::chrono::duration_cast<std::chrono::seconds>(watch.took).count() << " s\n";
  expect_a4_landscape_jpeg_pages(pages);
  // About two dozen rows a page: between 20 and 36.
  EXPECT_GE(pages.size(), static_cast<std::size_t>(register_size / 36));
  EXPECT_LE(pages.size(), static_cast<std::size_t>(register_size / 20));
  // A page full of rows is about 12 % ink at this resolution; only the last may hold fewer rows,
  // and none may be blank.
  const std::vector<double> ink = page_ink(saved, E2eEnvironment::root() / "drawn-pages");
  ASSERT_EQ(ink.size(), pages.size());
  for (std::size_t page = 0; page < ink.size(); ++page) {
    EXPECT_GT(ink[page], page + 1 < ink.size() ? 0.05 : 0.0)
        << "page " << page + 1 << " of " << ink.size() << " is (nearly) blank";
  }

  // Listed among the stored reports, and filed with every byte of the saved file.
  const std::string item = std::string(screen) + " .stored-report";
  ASSERT_TRUE(run.page.wait_until("document.querySelector('" + item +
                                  " .stored-report-details')?.textContent.startsWith('Отчёт PDF')"))
      << text_of(run, std::string(screen) + " .stored-reports");
  EXPECT_EQ(text_of(run, item + " .stored-report-name"), "Реестр партий Ordavin " + today);
  const ServerSignIn signed_in(run.session, chief);
  const Json reports = api(run.session, "GET", "reporting/reports");
  ASSERT_EQ(reports.size(), 1U) << reports.dump();
  EXPECT_EQ(reports[0]["id"], std::stol(filed[1]));
  EXPECT_EQ(reports[0]["report_type"], "operations_pdf");
  EXPECT_EQ(reports[0]["file_name"], "ordavin-otchet-" + today + ".pdf");
  EXPECT_EQ(reports[0]["size"], bytes);
}

}  // namespace
}  // namespace ordavin::e2e
