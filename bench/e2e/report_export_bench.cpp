// Benchmark of report export through the real program against the real reference server,
// printing figures only.
//
// First the bridge alone: a file's bytes handed to `export_file_bytes` as a list of integers and
// as one base64 text (the form the interface sends) for the same size, and as a text for a file
// as large as a 5,000-row register's PDF: the round trip and the peak memory of the program and
// of its web process.
//
// Then the whole export as a chief does it on the reports screen, with 5,000 batches on the
// server, once per form in a fresh program run: the time to the built file, to the saved file and
// to the result line, the file's size, the peak memory of the program and of its web process, and
// the longest gap of a 10 ms timer in the page (how long the window stayed unresponsive).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/batch_seed.hpp"
#include "e2e/support/program_page.hpp"
#include "e2e/support/run_environment.hpp"
#include "e2e/support/run_support.hpp"
#include "support/demo_users.hpp"
#include "support/process_memory.hpp"

namespace ordavin::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int register_size = 5000;
constexpr int register_pdf_megabytes = 132;

// Hands `megabytes` of bytes to export_file_bytes, as a list of integers ("list") or as base64
// text ("base64"); the time includes making the list or the text, as the interface does.
constexpr const char* send_bytes = R"(
  const [megabytes, form, done] = arguments;
  const bytes = new Uint8Array(megabytes * 1048576);
  for (let i = 0; i < bytes.length; i += 1021) bytes[i] = i & 255;
  const began = performance.now();
  const payload = form === 'list' ? Array.from(bytes) : bytes.toBase64();
  window.webkit.messageHandlers.ordavin.postMessage(
    { command: 'export_file_bytes', args: { filename: 'transport.bin', bytes: payload } })
    .then((path) => done({ ms: performance.now() - began, path }),
          (failure) => done({ error: String(failure && failure.message) }));
)";

// Starts an export of the reports screen's register in `format` and records, from the click on
// the format, when the file was built (the progress line turns to saving), when it was saved
// (turns to uploading) and when the result line came, with the longest gap of a 10 ms timer.
constexpr const char* export_register = R"(
  const [format, done] = arguments;
  const card = document.querySelector('.batch-report');
  let last = performance.now();
  let longest = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 10);
  const marks = {};
  let began = 0;
  const observer = new MutationObserver(() => {
    const progress = card.querySelector('.export-progress')?.textContent ?? '';
    if (progress.startsWith('Сохранение') && marks.built === undefined) {
      marks.built = performance.now() - began;
    }
    if (progress.startsWith('Загрузка') && marks.saved === undefined) {
      marks.saved = performance.now() - began;
    }
    const result = card.querySelector('.export-result')?.textContent;
    if (!result) return;
    observer.disconnect();
    clearInterval(timer);
    done({ ...marks, total: performance.now() - began, result, longestGap: longest });
  });
  observer.observe(card, { childList: true, subtree: true, characterData: true });
  [...card.querySelectorAll('button')].find((b) => b.textContent.includes('Экспорт')).click();
  const choose = () => {
    const button = document.querySelector('[data-format=' + format + ']');
    if (!button) return setTimeout(choose, 20);
    began = performance.now();
    last = began;
    button.click();
  };
  choose();
)";

// Ends the program of a run through its exit command, so that no run outlives its measurement.
void leave(const Session& session) {
  (void)session.execute(
      "window.webkit.messageHandlers.ordavin.postMessage({ command: 'exit_app', args: {} });");
  std::this_thread::sleep_for(1s);
}

double peak_of(const std::map<std::string, double>& peaks, const std::string& comm) {
  const auto found = peaks.find(comm);
  return found == peaks.end() ? 0.0 : found->second;
}

void write_dialog_script(const fs::path& script, const std::vector<fs::path>& saves) {
  Json answers = Json::array();
  for (const fs::path& save : saves) answers.push_back(save.string());
  std::ofstream(script) << Json{{"save", answers}}.dump();
}

std::uintmax_t size_of(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  return error ? 0 : size;
}

void measure_transport(const WebDriver& driver, const fs::path& root, const fs::path& script,
                       int compared_megabytes) {
  struct Trip {
    int megabytes;
    const char* form;
  };
  const std::vector<Trip> trips = {{.megabytes = compared_megabytes, .form = "base64"},
                                   {.megabytes = compared_megabytes, .form = "list"},
                                   {.megabytes = register_pdf_megabytes, .form = "base64"}};
  std::printf("Bytes through the bridge to export_file_bytes (a fresh program each):\n");
  double text_ms = 0;
  for (const Trip& trip : trips) {
    const fs::path target = root / "transport.bin";
    fs::remove(target);
    write_dialog_script(script, {target});
    const Session session(driver, program_path(), {"--automation"});
    must(session.call("POST", "/timeouts", {{"script", 3600000}}), "setting the script time-out");
    // The start-up work (the catalog, the splash) is over before the bytes are sent.
    const ProgramPage page(session);
    if (!page_loaded(session) ||
        !page.wait_until("document.querySelector('[data-screen=login]')")) {
      throw std::runtime_error("the login screen never came");
    }
    std::this_thread::sleep_for(3s);
    const Json answer =
        must(session.execute_async(send_bytes, Json::array({trip.megabytes, trip.form})),
             "sending bytes");
    const auto peaks = bench::peak_memory_mb();
    leave(session);
    if (answer.contains("error")) {
      std::printf("  %3d MB as a %-6s failed: %s\n", trip.megabytes, trip.form,
                  answer["error"].get<std::string>().c_str());
      continue;
    }
    const double ms = answer["ms"].get<double>();
    if (std::string(trip.form) == "base64" && trip.megabytes == compared_megabytes) text_ms = ms;
    std::printf(
        "  %3d MB as a %-6s: %8.0f ms, file %ju bytes, program peak %5.0f MB, "
        "web process peak %5.0f MB",
        trip.megabytes, trip.form, ms, size_of(target), peak_of(peaks, "ordavin"),
        peak_of(peaks, "WebKitWebProces"));
    if (std::string(trip.form) == "list" && text_ms > 0) {
      std::printf(" (%.0f x the text's time)", ms / text_ms);
    }
    std::printf("\n");
  }
}

void measure_exports(const WebDriver& driver, const fs::path& root, const fs::path& script) {
  const testing::DemoUser& chief = testing::demo_user("chief");
  std::printf("Export of the %d-batch register on the reports screen (a fresh program each):\n",
              register_size);
  for (const auto& [format, extension] :
       {std::pair{"excel", "xlsx"}, std::pair{"word", "doc"}, std::pair{"pdf", "pdf"}}) {
    const fs::path target = root / (std::string("register.") + extension);
    write_dialog_script(script, {target});
    const Session session(driver, program_path(), {"--automation"});
    must(session.call("POST", "/timeouts", {{"script", 3600000}}), "setting the script time-out");
    const ProgramPage page(session);
    if (!page_loaded(session)) throw std::runtime_error("the page never finished loading");
    page.sign_in_to_main(chief.email, chief.password);
    page.open_tab("Отчёты");
    if (!page.wait_until("document.querySelector('.report-total-value')?.textContent === '" +
                             std::to_string(register_size) + "'",
                         120s)) {
      throw std::runtime_error("the reports screen never showed the register");
    }
    const Json marks =
        must(session.execute_async(export_register, Json::array({format})), "exporting");
    const auto peaks = bench::peak_memory_mb();
    leave(session);
    const auto mark = [&](const char* key) {
      return marks.contains(key) ? marks[key].get<double>() : -1.0;
    };
    std::printf(
        "  %-4s built %7.0f ms, saved %7.0f ms, result %7.0f ms; %6.2f MB; "
        "program peak %5.0f MB, web process peak %5.0f MB; longest timer gap %5.0f ms\n"
        "       result: %s\n",
        extension, mark("built"), mark("saved"), mark("total"),
        static_cast<double>(size_of(target)) / 1048576.0, peak_of(peaks, "ordavin"),
        peak_of(peaks, "WebKitWebProces"), mark("longestGap"),
        marks["result"].get<std::string>().c_str());
    if (std::string(extension) == "pdf") {
      const std::string command = "pdfinfo '" + target.string() + "' | grep -E '^Pages|^Page size'";
      std::fflush(stdout);
      if (std::system(command.c_str()) != 0) std::printf("       pdfinfo could not read it\n");
    }
  }
}

}  // namespace
}  // namespace ordavin::e2e

// The optional argument is the size in MB at which the two forms of bytes are compared; 1 when
// not given, as the list form takes about twenty seconds a megabyte.
int main(int argc, char** argv) {
  using namespace ordavin::e2e;
  const int compared_megabytes = argc > 1 ? std::atoi(argv[1]) : 1;
  return run_benchmark("report", [&](const RunEnvironment& run) {
    measure_transport(run.driver(), run.root(), run.dialog_script(), compared_megabytes);
    {
      const Session session(run.driver(), program_path(), {"--automation"});
      must(session.call("POST", "/timeouts", {{"script", 600000}}), "setting the script time-out");
      if (!page_loaded(session)) throw std::runtime_error("the page never finished loading");
      (void)seed_batches(session, ordavin::testing::demo_user("operator"), "R", register_size);
      leave(session);
    }
    measure_exports(run.driver(), run.root(), run.dialog_script());
  });
}
