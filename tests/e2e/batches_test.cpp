// Drives the batch workflow through the real program against the real reference server: an
// operator registers a batch with a confirming document (picked through the scripted open dialog)
// and its reception act, finds it in the register with both documents and opens the act; a chief
// records operations on a batch, is refused one above its balance, and a double click posts once.
// The act is read back by LibreOffice as a Word document. Screenshots go to the artifacts folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/support/batch_seed.hpp"
#include "e2e/support/e2e_environment.hpp"
#include "e2e/support/program_page.hpp"
#include "e2e/support/run_support.hpp"
#include "support/demo_users.hpp"
#include "support/temp_dir.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tab panel currently shown. Every lookup below is scoped to it, so that controls with the
// same labels on hidden tabs are never matched.
constexpr const char* active_panel = "[role=tabpanel][data-active=true]";
// The key under which the driver session's replies name an element. The same key wraps element
// references passed back into page scripts and pointer actions.
constexpr const char* element_key = "element-6066-11e4-a52e-4f735466cecf";

// The program's data folder below the test root. The act and the local copy of the confirming
// document are looked for under it.
fs::path program_data() {
  return E2eEnvironment::root() / "data" / "ru.ordavin.desktop" / "Ordavin";
}

// The element a labelled form control of the shown tab is, found by its label's text.
std::string control(const ProgramRun& run, const std::string& label) {
  // The XPath matches a label inside the shown panel whose span text equals the label exactly,
  // then any input, select or textarea nested in that label.
  const std::string xpath = "//div[@role='tabpanel'][@data-active='true']//label[span[.='" + label +
                            "']]//*[self::input or self::select or self::textarea]";
  const auto found = run.session.call("POST", "/element", {{"using", "xpath"}, {"value", xpath}});
  // Throwing stops the test at the first missing control, and the message names that label
  // together with the session's error.
  if (!found) throw std::runtime_error("no control labelled " + label + ": " + found.error());
  return found->at(element_key).get<std::string>();
}

// Types a new text into a labelled field, replacing what it held: the field is emptied as the
// page sees an edit, then the text is typed.
void retype(const ProgramRun& run, const std::string& label, const std::string& text) {
  const std::string field = control(run, label);
  // The field is emptied through the prototype's own value setter, and an input event is
  // dispatched afterwards. The event is what lets the page's state see the field as edited and
  // empty before any typing starts.
  run.page.js(R"(
    const field = arguments[0];
    const prototype = Object.getPrototypeOf(field);
    Object.getOwnPropertyDescriptor(prototype, 'value').set.call(field, '');
    field.dispatchEvent(new Event('input', { bubbles: true }));
  )",
              Json::array({{{element_key, field}}}));
  // Typing then adds the new text to the now empty field, key by key.
  run.page.type(field, text);
}

// Chooses an option of a labelled choice by its value, as a person picking it does.
void choose(const ProgramRun& run, const std::string& label, const std::string& value) {
  // Same pattern for a choice: the select's native value setter takes an option value such as
  // "кг", then a bubbling change event tells the page about it.
  run.page.js(R"(
    const [select, value] = arguments;
    const set = Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set;
    set.call(select, value);
    select.dispatchEvent(new Event('change', { bubbles: true }));
  )",
              Json::array({{{element_key, control(run, label)}}, value}));
}

// Gives the element's text, or an empty string when nothing matches. This lets failure messages
// print it without throwing.
std::string shown_text(const ProgramRun& run, const std::string& css) {
  return run.page
      .js("const e = document.querySelector(arguments[0]); return e ? e.textContent : ''",
          Json::array({css}))
      .get<std::string>();
}

// Waits for the element's text to equal `text` exactly. Json::dump quotes and escapes both strings
// into JavaScript string literals.
bool shows(const ProgramRun& run, const std::string& css, const std::string& text) {
  return run.page.wait_until("document.querySelector(" + Json(css).dump() +
                             ")?.textContent === " + Json(text).dump());
}

// Only the dialog requests that carry a "launch" key, in the order they were recorded.
std::vector<Json> launches() {
  std::vector<Json> found;
  for (const Json& request : E2eEnvironment::dialog_requests()) {
    if (request.contains("launch")) found.push_back(request);
  }
  return found;
}

TEST_F(E2eTest, OperatorRegistersABatchWithItsDocumentsAndOpensTheActFromTheRegister) {
  // A small PDF written into the test root; its bytes are compared later with the copy the program
  // keeps.
  const fs::path scan = E2eEnvironment::root() / "Скан накладной.pdf";
  std::ofstream(scan, std::ios::binary) << "%PDF-1.4\n% накладная\n%%EOF\n";
  // The scripted dialogs answer the open dialog with the scan's path and a launch request with
  // true.
  E2eEnvironment::set_dialog_script({{"open", {{scan.string()}}}, {"launch", {true}}});

  const ProgramRun run;
  const auto& operator_user = testing::demo_user("operator");
  run.page.sign_in_to_main(operator_user.email, operator_user.password);
  ASSERT_EQ(run.page.active_tab(), "Регистрация");
  // The batch code field: the first input in the shown panel that is neither a search box nor
  // read-only.
  const std::string code_field = "document.querySelector('" + std::string(active_panel) +
                                 " input:not([type=search]):not([readonly])')";
  // Waits up to 60 s for a title like "Справочник ФККО (n из n)". The \1 backreference forces both
  // numbers to be equal, and [1-9] forces them to be non-zero, so the whole reference is loaded
  // and unfiltered.
  ASSERT_TRUE(run.page.wait_until(
      "/^Справочник ФККО \\(([1-9]\\d*) из \\1\\)$/.test(document.querySelector('" +
          std::string(active_panel) + " .batch-panel-title')?.textContent)",
      60s));
  // Before any edit, the program proposes P1 as the first batch's code.
  ASSERT_EQ(run.page.js("return " + code_field + ".value"), "P1");

  run.page.type(run.page.find(std::string(active_panel) + " input[type=search]"), "шлам");
  // Waiting for the panel's data-query to echo the search makes the row clicked next belong to the
  // filtered list.
  ASSERT_TRUE(run.page.wait_until("document.querySelector('" + std::string(active_panel) +
                                  " [data-query]')?.dataset.query === 'шлам'"));
  // Clicking a row's second cell picks that entry. Its name then fills the "Выберите из
  // справочника" field read just below.
  run.page.click(run.page.find(std::string(active_panel) + " tr.fkko-virtual-row td:nth-child(2)"));
  const std::string entry_name = run.page.js(
      "return document.querySelector('[placeholder=\"Выберите из справочника\"]').value");
  ASSERT_FALSE(entry_name.empty());

  retype(run, "Код партии", "P7");
  retype(run, "Объём", "250");
  choose(run, "Единица", "кг");
  choose(run, "Подразделение", "Механический цех");
  // The composition holds <, & and >, so the act's text later shows whether these characters
  // survive as written.
  retype(run, "Состав отходов", "Песок < 5 %, масло & вода > 0");
  run.page.click(run.page.button("Выбрать файл"));
  ASSERT_TRUE(shows(run, ".batch-file-name", "Скан накладной.pdf"));
  run.shoot_sizes_and_themes("batches-registration-filled");
  run.page.click(run.page.button("Зарегистрировать партию"));

  // Waits up to 60 s; when it fails, the error alert's text is printed instead.
  ASSERT_TRUE(run.page.wait_until(
      "document.querySelector('.alert-success')?.textContent.startsWith('Партия P7')", 60s))
      << shown_text(run, ".alert-error");
  const std::string message = shown_text(run, ".alert-success");
  std::smatch named;
  // The act is named Акт_P7_ followed by twelve digits and .doc. The picked scan is stored as
  // P7_подтверждение.pdf, not under its own name.
  ASSERT_TRUE(std::regex_match(
      message, named,
      std::regex("Партия P7 зарегистрирована · Акт: (Акт_P7_\\d{12}\\.doc) · Документ: "
                 "(P7_подтверждение\\.pdf)")))
      << message;
  const std::string act_name = named[1];
  // After a registration, the code field moves on to the next code, P7 then P8.
  ASSERT_TRUE(run.page.wait_until(code_field + "?.value === 'P8'"));
  run.shoot_sizes_and_themes("batches-registration-done");

  // The open dialog asked for one confirming document of the listed kinds.
  const auto requests = E2eEnvironment::dialog_requests();
  ASSERT_FALSE(requests.empty());
  // The first request must match exactly: this title, a single file, and one filter group of six
  // extensions.
  EXPECT_EQ(requests.front(),
            Json({{"dialog", "open"},
                  {"title", "Подтверждающий документ"},
                  {"multiple", false},
                  {"filters",
                   Json::parse(R"([{"name":"Документы","extensions":["pdf","doc","docx","jpg",)"
                               R"("jpeg","png"]}])")}}));

  // Both documents are on the server and on this PC.
  const Json batches = api(run.session, "GET", "accounting/batches");
  ASSERT_EQ(batches.size(), 1U);
  const Json& batch = batches[0];
  EXPECT_EQ(batch["code"], "P7");
  EXPECT_EQ(batch["volume_unit"], "kg");
  // 250 kg entered is stored as 0.25 tons, and the unit entered stays kg.
  EXPECT_DOUBLE_EQ(batch["volume_tons"].get<double>(), 0.25);
  EXPECT_EQ(batch["source_department"], "Механический цех");
  std::vector<std::string> kinds;
  for (const Json& document : batch["documents"]) kinds.push_back(document["document_type"]);
  // The confirming document comes first, then the reception act.
  EXPECT_EQ(kinds, (std::vector<std::string>{"confirming", "reception_act"}));
  const fs::path act = program_data() / "acts" / act_name;
  const fs::path copy = program_data() / "documents" / "P7_подтверждение.pdf";
  ASSERT_TRUE(fs::exists(act));
  // The local copy must be byte for byte the scan that was picked.
  EXPECT_EQ(testing::read_file(copy), testing::read_file(scan));

  // The act is a document a word processor reads, with its lines and escaped characters.
  const std::string text = libreoffice_text(act, "txt:Text (encoded):UTF8", "txt");
  // The volume shows twice: in tons with three decimals (0.250 т), and as entered (250 кг).
  for (const std::string& line :
       {std::string("АКТ ПРИЁМА-ПЕРЕДАЧИ ОТХОДОВ №P7"), std::string("Код партии: P7"),
        "Наименование отхода: " + entry_name, std::string("Объём: 0.250 т"),
        std::string("Объём (как введено): 250 кг"), std::string("Цех-источник: Механический цех"),
        std::string("Состав отходов: Песок < 5 %, масло & вода > 0"),
        std::string("Подтверждающий документ: P7_подтверждение.pdf"), std::string("Статус: Принят"),
        std::string("2. Передача на склад")}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
  }

  // In the register the batch is selected with both documents; its act opens from this PC.
  run.page.open_tab("Партии");
  // The register lists exactly one batch.
  ASSERT_TRUE(shows(run, std::string(active_panel) + " .batch-panel-title", "Партии (1)"));
  const std::string panel = std::string(active_panel) + " .batch-documents";
  ASSERT_TRUE(run.page.wait_until("document.querySelector('" + panel +
                                  "')?.textContent.includes('Локальные копии на этом ПК:')"));
  const std::string documents = shown_text(run, panel);
  EXPECT_NE(documents.find("Подтверждающий документ: P7_подтверждение.pdf"), std::string::npos)
      << documents;
  EXPECT_NE(documents.find("Акт приёмки-передачи: " + act_name), std::string::npos) << documents;
  EXPECT_NE(documents.find("Подтверждение: P7_подтверждение.pdf"), std::string::npos) << documents;
  run.shoot_sizes_and_themes("batches-register");
  // The last document list in the panel holds the local copies; its button asks to launch the act.
  run.page.click(run.page.find(panel + " ul.batch-document-list:last-of-type button"));
  // The launch request is polled for with eventually, not read once.
  ASSERT_TRUE(eventually([&] { return !launches().empty(); }));
  EXPECT_EQ(launches().back(), Json({{"launch", act.string()}}));
}

// The batch's remaining tons, read straight from the server through the session's API.
double remaining_on_server(const ProgramRun& run, int batch_id) {
  return api(run.session, "GET", "accounting/batches/" + std::to_string(batch_id) + "/balance")
      .at("remaining_tons")
      .get<double>();
}

// How many operations the server holds for the batch.
std::size_t operations_on_server(const ProgramRun& run, int batch_id) {
  return api(run.session, "GET", "accounting/operations?batch_id=" + std::to_string(batch_id))
      .size();
}

// The text of the panel's last tile, e.g. "Остаток1.50 т", with label and value run together as
// textContent joins them.
std::string remaining_tile(const ProgramRun& run) {
  return run.page
      .js("const t = [...document.querySelectorAll('" + std::string(active_panel) +
          " .batch-tile')].at(-1); return t ? t.textContent : ''")
      .get<std::string>();
}

TEST_F(E2eTest, ChiefRecordsOperationsIsRefusedAboveTheBalanceAndADoubleClickPostsOnce) {
  const ProgramRun run;
  ASSERT_TRUE(page_loaded(run.session));
  // The operator creates a 2.0-ton batch through the API. The sign-in lives only inside this
  // lambda, and the chief then signs in through the page.
  const int batch_id = [&] {
    const ServerSignIn signed_in(run.session, testing::demo_user("operator"));
    return api(run.session, "POST", "accounting/batches", batch_record("OP-1", 2.0))
        .at("id")
        .get<int>();
  }();

  const auto& chief = testing::demo_user("chief");
  run.page.sign_in_to_main(chief.email, chief.password);
  run.page.open_tab("Операции");
  ASSERT_TRUE(run.page.wait_until("document.querySelector('" + std::string(active_panel) +
                                  " .batch-tile')"));
  choose(run, "Партия", std::to_string(batch_id));
  ASSERT_TRUE(run.page.wait_until("[...document.querySelectorAll('" + std::string(active_panel) +
                                  " .batch-tile')].at(-1)?.textContent === 'Остаток2.00 т'"))
      << remaining_tile(run);

  // A decimal comma is accepted: 0,5 is taken off 2.00, leaving 1.50.
  retype(run, "Количество, т", "0,5");
  retype(run, "Примечание", "Передано на переработку");
  run.page.click(run.page.button("Записать операцию"));
  ASSERT_TRUE(shows(run, std::string(active_panel) + " .alert-success", "Операция записана"));
  ASSERT_TRUE(run.page.wait_until("[...document.querySelectorAll('" + std::string(active_panel) +
                                  " .batch-tile')].at(-1)?.textContent === 'Остаток1.50 т'"))
      << remaining_tile(run);
  EXPECT_DOUBLE_EQ(remaining_on_server(run, batch_id), 1.5);
  run.shoot_sizes_and_themes("batches-operations");

  // Above the balance: the server's words, and nothing changes.
  retype(run, "Количество, т", "5");
  run.page.click(run.page.button("Записать операцию"));
  ASSERT_TRUE(shows(run, std::string(active_panel) + " .alert-error",
                    "Количество превышает остаток партии: осталось 1.500 т"))
      << shown_text(run, std::string(active_panel) + " .alert-error");
  EXPECT_DOUBLE_EQ(remaining_on_server(run, batch_id), 1.5);
  EXPECT_EQ(operations_on_server(run, batch_id), 1U);
  EXPECT_EQ(remaining_tile(run), "Остаток1.50 т");
  run.shoot_sizes_and_themes("batches-operations-refused");

  // A double click on the button posts one operation.
  retype(run, "Количество, т", "0.25");
  const std::string button = run.page.button("Записать операцию");
  // A double click as raw pointer actions: a move onto the button (element origin, offset 0,0),
  // then press and release twice with no pause between.
  const Json click = {{"type", "pointerDown"}, {"button", 0}};
  const Json release = {{"type", "pointerUp"}, {"button", 0}};
  const auto clicked = run.session.call(
      "POST", "/actions",
      {{"actions", Json::array({{{"type", "pointer"},
                                 {"id", "mouse"},
                                 {"parameters", {{"pointerType", "mouse"}}},
                                 {"actions", Json::array({{{"type", "pointerMove"},
                                                           {"origin", {{element_key, button}}},
                                                           {"x", 0},
                                                           {"y", 0}},
                                                          click,
                                                          release,
                                                          click,
                                                          release})}}})}});
  ASSERT_TRUE(clicked.has_value()) << clicked.error();
  ASSERT_TRUE(run.page.wait_until("[...document.querySelectorAll('" + std::string(active_panel) +
                                  " .batch-tile')].at(-1)?.textContent === 'Остаток1.25 т'"))
      << remaining_tile(run);
  // Only one of the two clicks posts. That makes two operations in all, and 1.5 − 0.25 = 1.25 t
  // left.
  EXPECT_EQ(operations_on_server(run, batch_id), 2U);
  EXPECT_DOUBLE_EQ(remaining_on_server(run, batch_id), 1.25);
  // The operations table ends with one row per posted operation, two in all.
  ASSERT_TRUE(run.page.wait_until("document.querySelectorAll('" + std::string(active_panel) +
                                  " .operations-table tbody tr').length === 2"));
}

}  // namespace
}  // namespace ordavin::e2e
