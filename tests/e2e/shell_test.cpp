// Drives the real program against the real reference server: the splash and login screens,
// the role tabs, the theme, the connection line, the catalog browser and the recycling panel,
// the header's search box and leaving the program. Each run saves screenshots outside the
// repository and prints where.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e/support/e2e_environment.hpp"
#include "e2e/support/run_support.hpp"
#include "support/demo_users.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::demo_user;
using testing::demo_users;
using testing::DemoUser;

// Set by the build: the full catalog file that ships beside the program.
const fs::path full_catalog_file = ORDAVIN_FULL_CATALOG;

// The splash text expected when the server cannot be reached; it is compared in full, so any
// change to the interface's wording fails the server-down test.
constexpr const char* unreachable_text = "Сервер недоступен — проверьте подключение к интернету";
// Both fields are found by their placeholder or aria-label text, so these selectors depend on the
// interface's exact wording rather than on class names.
constexpr const char* catalog_search = "input[placeholder='Поиск по коду ФККО или названию...']";
constexpr const char* batch_search = "input[aria-label='Поиск по партиям']";

// The number of records in the full catalog file that ships beside the program.
std::size_t count_catalog_records() {
  // gzFile_s is the struct behind zlib's gzFile handle; the unique_ptr closes it with gzclose on
  // every way out of this function, including when the parse below throws.
  const std::unique_ptr<gzFile_s, decltype(&gzclose)> file(gzopen(full_catalog_file.c_str(), "rb"),
                                                           &gzclose);
  // gzopen yields null when the file cannot be opened. This function runs while namespace-scope
  // variables are initialized, so an exception here ends the test binary before any test runs.
  if (!file) throw std::runtime_error("cannot open " + full_catalog_file.string());
  std::string text;
  // Reads in 64 KiB chunks. gzread returns the number of uncompressed bytes written into chunk, 0
  // at the end of the stream and -1 on error, so the loop stops on either.
  char chunk[1 << 16];
  for (int read = 0; (read = gzread(file.get(), chunk, sizeof chunk)) > 0;)
    text.append(chunk, read);
  // The whole decompressed text is parsed at once, and the size of the top-level value is taken as
  // the record count.
  return Json::parse(text).size();
}

// Counted once at start-up and reused as the expected total by wait_for_full_catalog and by the
// catalog browser test.
const std::size_t full_catalog_size = count_catalog_records();

class Shell : public E2eTest {
 protected:
  // Sets the theme through the login screen's toggle.
  static void choose_theme_on_login(const ProgramPage& page, const std::string& theme) {
    // The theme toggle exists only on the login screen, so it waits for that screen first.
    ASSERT_TRUE(page.wait_until("document.querySelector('[data-screen=login]')"));
    // The button's label names the theme a click switches to, so it is clicked only when the
    // current theme differs; clicking in the target theme would flip it away.
    if (page.js("return document.documentElement.dataset.theme") != theme) {
      page.click(page.button(theme == "dark" ? "Тёмная тема" : "Светлая тема"));
    }
    // Waits on the root element's data-theme rather than assuming the click took effect at once.
    ASSERT_TRUE(page.wait_until("document.documentElement.dataset.theme === '" + theme + "'"));
  }

  // Switches the theme with the main header's compact toggle.
  static void toggle_theme_in_header(const ProgramPage& page) {
    page.click(page.find(".main-header .theme-toggle"));
  }

  // Reads the title of the active tab panel's catalog and gives an empty string when there is
  // none, so failure messages still have something to print.
  static std::string catalog_title(const ProgramPage& page) {
    return page
        .js("const h = document.querySelector('[role=tabpanel][data-active=true] "
            ".catalog-title'); return h ? h.textContent : ''")
        .get<std::string>();
  }

  // Types into the active catalog screen's search field and waits until the table shows it.
  static void search_catalog(const ProgramPage& page, const std::string& query) {
    const std::string active = "[role=tabpanel][data-active=true] ";
    // Pressing reset first clears any earlier query, so the typed text becomes the whole query
    // instead of being appended to old text.
    page.click(page.find(active + "button[data-variant=secondary]"));  // "Сброс"
    // The table's data-query attribute holds the query the table has applied, so waiting on it
    // ensures the rows have caught up before the test reads them.
    ASSERT_TRUE(page.wait_until("document.querySelector('" + active +
                                ".catalog-table-scroll').dataset.query === ''"));
    // An empty query means reset only: nothing is typed.
    if (query.empty()) return;
    page.type(page.find(active + catalog_search), query);
    // Json(query).dump() yields a quoted, escaped JavaScript string literal, so queries with
    // quotes or Cyrillic letters compare correctly inside the script.
    ASSERT_TRUE(page.wait_until("document.querySelector('" + active +
                                ".catalog-table-scroll').dataset.query === " + Json(query).dump()));
  }

  // Once every record is loaded and no filter applies, the title reads "<title> (N из N)"; with 3
  // records, "Справочник ФККО" is expected as "Справочник ФККО (3 из 3)".
  static void wait_for_full_catalog(const ProgramPage& page, const std::string& title) {
    const std::string expected = title + " (" + std::to_string(full_catalog_size) + " из " +
                                 std::to_string(full_catalog_size) + ")";
    // Loading the full catalog can be slow, hence a 60 s limit; on timeout the title actually
    // shown is printed with the failure.
    ASSERT_TRUE(
        page.wait_until("document.querySelector('[role=tabpanel][data-active=true] .catalog-title')"
                        ".textContent === " +
                            Json(expected).dump(),
                        60s))
        << catalog_title(page);
  }
};

TEST(ServerDownAtStart, SplashSaysUnreachableAndTheLoginScreenStillFollows) {
  // Not a Shell test: the shared server is stopped before the program starts, so the splash's
  // connectivity check finds nothing.
  E2eEnvironment::server().stop();
  const ProgramRun run;
  ASSERT_TRUE(
      run.page.wait_until("document.querySelector('[data-testid=splash-status]')"
                          ".textContent === " +
                          Json(unreachable_text).dump()));
  run.shoot("splash-server-down");
  ASSERT_TRUE(run.page.wait_until("document.querySelector('[data-screen=login]')"));
  // Even with no server reachable, the login's submit button stays enabled.
  EXPECT_TRUE(run.page.js("return !document.querySelector('button[type=submit]').disabled"));
}

TEST_F(Shell, SplashSaysTheSystemIsAvailableThenShowsTheLoginScreen) {
  const ProgramRun run;
  ASSERT_TRUE(run.page.wait_until(
      "document.querySelector('[data-testid=splash-status]').textContent === 'Система доступна'"));
  run.shoot("splash");
  // Light, dark, then light again: the screenshots cover both themes, and the chosen theme, which
  // persists across runs, is left as light.
  choose_theme_on_login(run.page, "light");
  run.shoot("login-light");
  choose_theme_on_login(run.page, "dark");
  run.shoot("login-dark");
  choose_theme_on_login(run.page, "light");
}

TEST_F(Shell, EachRoleSeesExactlyItsTabsInOrderWithTheFirstActive) {
  // Keys must match each DemoUser's role; expected.at throws for a role not listed here.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"operator", {"Регистрация", "Партии"}},
      {"chief",
       {"Обзор", "Партии", "Операции", "Отчёты", "Справочник ФККО", "Технологии переработки"}},
      {"ecologist",
       {"Обзор", "Партии", "Отчёты", "Классификация", "Журнал классификации", "Справочник ФККО",
        "Технологии переработки"}},
      {"admin", {"Обзор", "Партии", "Отчёты", "Справочник ФККО", "Технологии переработки"}},
  };
  const auto& users = demo_users();
  // Fails when demo_users() and this map list different numbers of roles, so a new user needs
  // expectations here.
  ASSERT_EQ(users.size(), expected.size());
  // One program run serves every user in turn, so sign_out must bring back the login screen for
  // the next sign-in.
  const ProgramRun run;
  for (const DemoUser& user : users) {
    SCOPED_TRACE(user.role);
    run.page.sign_in_to_main(user.email, user.password);
    EXPECT_EQ(run.page.tab_labels(), expected.at(user.role));
    // The first tab in the expected order is the one active right after sign-in.
    EXPECT_EQ(run.page.active_tab(), expected.at(user.role).front());
    EXPECT_EQ(run.page.js("return document.querySelector('.main-header-name').textContent"),
              user.full_name);
    run.page.sign_out();
  }
}

TEST_F(Shell, WrongPasswordAndBlankInputsKeepTheLoginScreenWithTheirText) {
  const DemoUser chief = demo_user("chief");
  struct Case {
    std::string login;
    std::string password;
    std::string text;
  };
  // A login or password of spaces only counts as blank and gets the same message as empty input,
  // not the wrong-password message.
  const std::vector<Case> cases = {
      {.login = chief.email,
       .password = chief.password + "-wrong",
       .text = "Неверный логин или пароль. Проверьте данные и попробуйте снова."},
      {.login = "   ", .password = chief.password, .text = "Введите логин и пароль"},
      {.login = chief.email, .password = "    ", .text = "Введите логин и пароль"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("login \"" + c.login + "\", password \"" + c.password + "\"");
    // A fresh program for each case, so an alert left by an earlier attempt cannot satisfy this
    // case's wait.
    const ProgramRun run;
    run.page.sign_in(c.login, c.password);
    ASSERT_TRUE(run.page.wait_until("document.querySelector('[role=alert]')"));
    EXPECT_EQ(run.page.text(run.page.find("[role=alert]")), c.text);
    EXPECT_EQ(run.page.screen(), "login");
  }
}

// Three runs in a row share the stored theme: the first stores dark, the second checks it and
// stores a bad value, the third checks the fallback.
TEST_F(Shell, ThemeChosenOnTheLoginScreenIsInForceAfterARestart) {
  {
    // The block scope ends this run, and so this program, before the next run starts.
    const ProgramRun run;
    choose_theme_on_login(run.page, "dark");
  }
  {
    const ProgramRun run;
    // The page's head script applies the stored theme before the interface draws.
    ASSERT_TRUE(run.page.wait_until("document.readyState === 'complete'"));
    EXPECT_EQ(run.page.js("return document.documentElement.dataset.theme"), "dark");
    ASSERT_TRUE(run.page.wait_until("document.querySelector('[data-screen=login]')"));
    // With the dark theme in force, the login toggle offers the light theme.
    EXPECT_EQ(run.page.text(run.page.find(".login-theme button")), "Светлая тема");
    // A stored value other than "dark" or "light" gives the light theme at the next start.
    run.page.js("localStorage.setItem('ordavin.theme', 'sepia')");
  }
  const ProgramRun run;
  ASSERT_TRUE(run.page.wait_until("document.readyState === 'complete'"));
  EXPECT_EQ(run.page.js("return document.documentElement.dataset.theme"), "light");
}

TEST_F(Shell, FooterTurnsRedWhenTheServerStopsAndGreenWhenItReturns) {
  const DemoUser admin = demo_user("admin");
  const ProgramRun run;
  run.page.sign_in_to_main(admin.email, admin.password);
  // The footer's words and the connection dot's data-online flag are checked together, so both
  // must agree on the state.
  const std::string footer = "document.querySelector('.main-footer').textContent";
  const std::string dot = "document.querySelector('.connection-dot').dataset.online";
  EXPECT_TRUE(run.page.wait_until(footer + " === 'Система онлайн' && " + dot + " === 'true'"));

  // The connection check runs every 30 s: allow a little more than one period each way.
  E2eEnvironment::server().stop();
  EXPECT_TRUE(
      run.page.wait_until(footer + " === 'Нет связи с сервером' && " + dot + " === 'false'", 45s));
  // Started again here so later tests find the shared server running.
  E2eEnvironment::server().start();
  EXPECT_TRUE(run.page.wait_until(footer + " === 'Система онлайн' && " + dot + " === 'true'", 45s));
}

TEST_F(Shell, CatalogBrowserCountsLimitsAOneLetterQueryAndScrollsALongList) {
  const DemoUser chief = demo_user("chief");
  const ProgramRun run;
  run.page.sign_in_to_main(chief.email, chief.password);
  run.page.open_tab("Справочник ФККО");
  // The full count is awaited before searching, so the totals compared below come from a fully
  // loaded list.
  wait_for_full_catalog(run.page, "Справочник ФККО");
  run.shoot("catalog-browser-light");

  // A one-letter query; the title then reads "(shown из total)", for example "(80 из N)" when the
  // shown rows are capped.
  search_catalog(run.page, "о");
  std::smatch counts;
  const std::string title = catalog_title(run.page);
  // Group 1 captures the number of rows shown, group 2 the catalog total.
  ASSERT_TRUE(std::regex_search(title, counts, std::regex(R"(\((\d+) из (\d+)\))"))) << title;
  const int shown = std::stoi(counts[1]);
  EXPECT_GT(shown, 0);
  // A one-letter query shows at most 80 rows.
  EXPECT_LE(shown, 80);
  // While filtered, the total in the title stays the full catalog size.
  EXPECT_EQ(std::stoul(counts[2]), full_catalog_size);
  // Entries whose name holds a word starting with the letter come first, and the catalog has
  // more than 80 of them: every row drawn has one (the code columns hold digits only).
  const Json rows = run.page.js(R"(
    return [...document.querySelectorAll('[data-active=true] tr.fkko-virtual-row')].map((row) =>
      /(^|[^\p{L}\p{N}])о/u.test(row.cells[1].textContent.toLowerCase()));
  )");
  EXPECT_FALSE(rows.empty());
  EXPECT_LE(rows.size(), 80U);
  for (const Json& matches : rows) EXPECT_TRUE(matches);

  // Scrolled to row 5000 of the whole list: only the rows around it exist.
  search_catalog(run.page, "");
  const std::string scroller = "document.querySelector('[data-active=true] .catalog-table-scroll')";
  // 72 pixels is taken as one row's height, so 5000 * 72 scrolls to row 5000.
  run.page.js(scroller + ".scrollTop = 5000 * 72");
  // The spacer row stands in for the rows above the view; a height of at least 4990 rows shows the
  // list has reacted to the scroll.
  ASSERT_TRUE(run.page.wait_until(
      "parseFloat(document.querySelector('[data-active=true] tbody tr.virtual-spacer')"
      ".style.height) >= 4990 * 72"));
  const int built =
      run.page
          .js("return document.querySelectorAll('[data-active=true] tr.fkko-virtual-row')"
              ".length")
          .get<int>();
  EXPECT_GT(built, 0);
  // Fewer than 60 rows are built for a list this long, so only the window around row 5000 is in
  // the document.
  EXPECT_LT(built, 60);
  run.shoot("catalog-browser-scrolled");

  // A new query starts again from the top.
  run.page.type(run.page.find("[data-active=true] " + std::string(catalog_search)), "отходы");
  EXPECT_TRUE(run.page.wait_until(scroller + ".dataset.query === 'отходы' && " + scroller +
                                  ".scrollTop === 0"));
}

TEST_F(Shell, RecyclingPanelKeepsASelectionThatANewQueryExcludes) {
  const DemoUser ecologist = demo_user("ecologist");
  const ProgramRun run;
  run.page.sign_in_to_main(ecologist.email, ecologist.password);
  run.page.open_tab("Технологии переработки");
  wait_for_full_catalog(run.page, "Технологии переработки");

  // The first row matching this query has its id, code and name captured before it is clicked.
  search_catalog(run.page, "ртут");
  const std::string first_row = "[data-active=true] tr.fkko-virtual-row";
  const Json entry =
      run.page.js("const row = document.querySelector('" + first_row +
                  "'); return { id: row.dataset.entryId,"
                  " code: row.cells[0].textContent, name: row.cells[1].textContent }");
  // Clicking the name cell, the second column, selects the entry and opens its panel.
  run.page.click(run.page.find(first_row + " td:nth-child(2)"));
  const std::string heading =
      entry["code"].get<std::string>() + " — " + entry["name"].get<std::string>();
  const std::string panel_title = "document.querySelector('.recycling-panel-title').textContent";
  ASSERT_TRUE(run.page.wait_until(panel_title + " === " + Json(heading).dump()));
  const Json blocks = run.page.js(
      "return [...document.querySelectorAll('.recycling-block p')].map((p) => p.textContent)");
  // Exactly two text blocks, neither of them the dash shown when there is no data.
  ASSERT_EQ(blocks.size(), 2U);
  for (const Json& block : blocks) EXPECT_NE(block, "—");
  run.shoot("recycling-panel-light");

  // A second query chosen so that the selected entry is no longer among the results.
  search_catalog(run.page, "шлак");
  // The selected row is gone from the table, yet the panel still shows that entry.
  EXPECT_EQ(run.page.js("return document.querySelector('[data-active=true] "
                        "tr[data-entry-id=\"" +
                        entry["id"].get<std::string>() + "\"]') === null"),
            true);
  EXPECT_EQ(run.page.js("return " + panel_title), heading);
  // Switched to dark for the screenshot and back at the end, leaving the light theme for later
  // tests.
  toggle_theme_in_header(run.page);
  ASSERT_TRUE(run.page.wait_until("document.documentElement.dataset.theme === 'dark'"));
  run.shoot("recycling-panel-dark");
  toggle_theme_in_header(run.page);
}

TEST_F(Shell, SearchBoxIsKeptAcrossTabSwitchesAndClearedBySignOut) {
  const DemoUser chief = demo_user("chief");
  const ProgramRun run;
  run.page.sign_in_to_main(chief.email, chief.password);
  // The chief starts on the Overview tab, where the batch search box is absent.
  EXPECT_FALSE(
      run.page.js(std::string("return !!document.querySelector(\"") + batch_search + "\")"));

  run.page.open_tab("Партии");
  run.page.type(run.page.find(batch_search), "ПАР-2024");
  run.page.open_tab("Справочник ФККО");
  // Leaving the tab removes the field from the document, so the kept value must be held outside
  // the field itself.
  EXPECT_FALSE(
      run.page.js(std::string("return !!document.querySelector(\"") + batch_search + "\")"));
  run.page.open_tab("Партии");
  EXPECT_EQ(
      run.page.js(std::string("return document.querySelector(\"") + batch_search + "\").value"),
      "ПАР-2024");

  run.page.sign_out();
  // After sign-out the login field is empty.
  EXPECT_EQ(run.page.js("return document.querySelector('input[name=login]').value"), "");
  run.page.sign_in_to_main(chief.email, chief.password);
  // Signing in again starts from the first tab.
  EXPECT_EQ(run.page.active_tab(), "Обзор");
  run.page.open_tab("Партии");
  // The batch query did not survive the sign-out.
  EXPECT_EQ(
      run.page.js(std::string("return document.querySelector(\"") + batch_search + "\").value"),
      "");
}

TEST_F(Shell, MainLayoutInBothThemesAtTheSmallestAndAFullHdWindow) {
  const DemoUser ecologist = demo_user("ecologist");
  const ProgramRun run;
  run.page.sign_in_to_main(ecologist.email, ecologist.password);
  // 1100 by 700 is the smallest window size the smoke test checks for.
  for (const auto& [width, height] :
       {std::pair{1100, 700}, std::pair{1400, 900}, std::pair{1920, 1080}}) {
    run.page.resize(width, height);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    for (const std::string theme : {"light", "dark"}) {
      // The header toggle flips the theme, so it is pressed only when the current theme differs.
      if (run.page.js("return document.documentElement.dataset.theme") != theme) {
        toggle_theme_in_header(run.page);
      }
      ASSERT_TRUE(
          run.page.wait_until("document.documentElement.dataset.theme === '" + theme + "'"));
      run.page.open_tab("Партии");
      run.shoot(fmt::format("main-{}-{}", theme, size));
      run.page.open_tab("Справочник ФККО");
      // Each visit waits for the full count so the screenshot shows the loaded list.
      wait_for_full_catalog(run.page, "Справочник ФККО");
      run.shoot(fmt::format("catalog-browser-{}-{}", theme, size));
      run.page.open_tab("Технологии переработки");
      wait_for_full_catalog(run.page, "Технологии переработки");
      // The third built row's name cell is clicked to open the recycling panel.
      const std::string row = "[data-active=true] tr.fkko-virtual-row:nth-child(3) td:nth-child(2)";
      run.page.click(run.page.find(row));
      ASSERT_TRUE(run.page.wait_until("document.querySelector('.recycling-panel-title')"));
      run.shoot(fmt::format("recycling-{}-{}", theme, size));
    }
  }
  // Each pass ends in the dark theme, so one more toggle leaves the light theme.
  toggle_theme_in_header(run.page);
}

TEST(Exit, ExitButtonEndsTheProgramWithExitCodeZero) {
  // Removes any status from an earlier run so the value read below comes from this exit.
  const fs::path status_file = E2eEnvironment::exit_status_file();
  fs::remove(status_file);
  {
    const ProgramRun run;
    ASSERT_TRUE(run.page.wait_until("document.querySelector('[data-screen=login]')"));
    // The click's own answer may be lost: the program ends while the driver waits for it.
    (void)run.session.call("POST", "/element/" + run.page.button("Выйти из программы") + "/click");
    // The exit code recorded in the status file must be zero.
    EXPECT_EQ(wait_for_exit_status(status_file), 0);
  }
}

}  // namespace
}  // namespace ordavin::e2e
