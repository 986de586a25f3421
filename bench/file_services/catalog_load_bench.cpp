// Measures load_fkko_catalog on the shipped full catalog against `zcat` of the same file read
// into memory (the baseline, measured in the same run), and the command's round trip through the
// command dispatcher up to the JSON text the window hands to the page. Prints figures; asserts
// nothing.
//
//   catalog_load_bench [catalog.json.gz] [runs]
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalog_files.hpp"
#include "command_dispatcher.hpp"
#include "command_table.hpp"
#include "support/guarded_main.hpp"
#include "task_pool.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ordavin::Json;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The whole output of `zcat` for the file, read through a pipe.
std::string zcat(const fs::path& path) {
  const std::string command = fmt::format("zcat -- '{}'", path.string());
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run zcat");
  std::string text;
  std::vector<char> buffer(1 << 16);
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    text.append(buffer.data(), got);
  }
  if (pclose(pipe) != 0) throw std::runtime_error("zcat failed");
  return text;
}

// A platform whose main loop is the benchmark's own thread; it knows only where the program is.
class BenchPlatform final : public ordavin::Platform {
 public:
  explicit BenchPlatform(fs::path executable) : m_executable(std::move(executable)) {}

  void run_on_main_loop(std::move_only_function<void()> work) override {
    {
      const std::scoped_lock lock(m_mutex);
      m_queue.push_back(std::move(work));
    }
    m_ready.notify_one();
  }
  void run_one() {
    std::move_only_function<void()> work;
    {
      std::unique_lock lock(m_mutex);
      m_ready.wait(lock, [this] { return !m_queue.empty(); });
      work = std::move(m_queue.front());
      m_queue.pop_front();
    }
    work();
  }

  [[nodiscard]] fs::path user_data_dir() const override { return {}; }
  [[nodiscard]] std::expected<fs::path, std::string> executable_path() const override {
    return m_executable;
  }
  ordavin::SaveDialogResult save_dialog(const ordavin::SaveDialogRequest&) override {
    return std::unexpected("no dialogs here");
  }
  ordavin::OpenDialogResult open_dialog(const ordavin::OpenDialogRequest&) override {
    return std::unexpected("no dialogs here");
  }
  std::expected<void, std::string> open_with_default_application(const fs::path&) override {
    return std::unexpected("no launcher here");
  }
  std::expected<void, std::string> request_exit(int) override { return {}; }

 private:
  fs::path m_executable;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::move_only_function<void()>> m_queue;
};

// The benchmark itself, run by guarded_main.
int bench_main(int argc, char** argv) {
  const fs::path catalog =
      argc > 1 ? fs::path(argv[1])
               : fs::path(ORDAVIN_SOURCE_DIR) / "resources" / "fkko_ordavin.json.gz";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;

  std::vector<double> baseline;
  std::vector<double> ours;
  std::size_t text_size = 0;
  // Interleaved, so that a change in machine load affects both alike.
  for (int run = 0; run < runs; ++run) {
    auto start = Clock::now();
    const std::string reference = zcat(catalog);
    baseline.push_back(milliseconds_since(start));

    start = Clock::now();
    const auto loaded = ordavin::load_fkko_catalog({catalog});
    ours.push_back(milliseconds_since(start));
    if (!loaded || *loaded != reference) {
      fmt::print(stderr, "load_fkko_catalog disagrees with zcat: {}\n",
                 loaded ? "different text" : loaded.error());
      return 1;
    }
    text_size = loaded->size();
  }

  // The command as the page calls it: dispatch, task, reply on the main loop, JSON text.
  ordavin::CommandTable table;
  BenchPlatform platform(catalog.parent_path().parent_path() / "bin" / "ordavin");
  setenv(std::string(ordavin::catalog_dev_root_variable).c_str(),
         catalog.parent_path().parent_path().c_str(), 1);
  ordavin::register_catalog_commands(table, platform);
  ordavin::TaskPool pool(2);
  const ordavin::CommandDispatcher dispatcher(table, pool, platform);
  std::vector<double> round_trips;
  for (int run = 0; run < runs; ++run) {
    std::optional<std::string> reply_text;
    const auto start = Clock::now();
    dispatcher.dispatch_message(R"({"command":"load_fkko_catalog","args":{}})",
                                [&reply_text](ordavin::CommandResult result) {
                                  reply_text = result ? result->dump() : result.error();
                                });
    while (!reply_text) platform.run_one();
    round_trips.push_back(milliseconds_since(start));
    if (reply_text->size() < text_size) {
      fmt::print(stderr, "the bridge reply is short: {}\n", reply_text->substr(0, 200));
      return 1;
    }
  }

  const double zcat_ms = median(baseline);
  const double load_ms = median(ours);
  fmt::print("catalog: {} ({} bytes compressed, {} bytes of text)\n", catalog.string(),
             fs::file_size(catalog), text_size);
  fmt::print("runs: {} (medians)\n", runs);
  fmt::print("zcat into memory:          {:8.2f} ms\n", zcat_ms);
  fmt::print("load_fkko_catalog:         {:8.2f} ms   ratio to zcat {:.2f}\n", load_ms,
             load_ms / zcat_ms);
  fmt::print("dispatch to JSON reply:    {:8.2f} ms   ratio to zcat {:.2f}\n", median(round_trips),
             median(round_trips) / zcat_ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return ordavin::bench::guarded_main(argc, argv, bench_main);
}
