#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "command_args.hpp"
#include "platform.hpp"

// End-to-end variant only: the file dialogs and the default-application launcher answer from a
// script file instead of asking a person, and record what they were asked. Release builds do not
// compile this file.
//
// The script is a JSON object, named by the environment variable ORDAVIN_E2E_DIALOGS and read
// again at every request, so a test may add answers while the program runs:
//
//   {
//     "save":   ["/tmp/e2e/report.xlsx", null],
//     "open":   [["/tmp/e2e/scan.pdf"], []],
//     "launch": [true, "no application for this type"],
//     "record": "/tmp/e2e/dialogs.jsonl"
//   }
//
// - "save": the answers of the save dialogs in order; the n-th save dialog takes the n-th entry.
//   A path is the chosen file, null is a cancel. Past the end of the list: cancel.
// - "open": the answers of the open dialogs in order, each a list of chosen paths; an empty list
//   is a cancel. Past the end: cancel.
// - "launch": the launcher's outcomes in order; true opens nothing and succeeds, a text fails
//   with that text. Past the end: success. No program is ever started.
// - "record": a file to which every request is appended as one JSON line:
//     {"dialog":"save","suggested_name":"...","title":"...","filters":[{"name":"Excel","extensions":["xlsx"]}]}
//     {"dialog":"open","title":"...","multiple":false,"filters":[...]}
//     {"launch":"/path/of/the/file"}
//   Optional; without it nothing is recorded.
//
// Every key is optional. A script that cannot be read or parsed makes the request fail with
// "Сценарий диалогов: {reason}".

namespace ordavin {

inline constexpr const char* scripted_dialogs_variable = "ORDAVIN_E2E_DIALOGS";

class ScriptedDialogs final : public Platform {
 public:
  ScriptedDialogs(Platform& inner, std::filesystem::path script)
      : m_inner(inner), m_script(std::move(script)) {}

  void run_on_main_loop(std::move_only_function<void()> work) override {
    m_inner.run_on_main_loop(std::move(work));
  }
  [[nodiscard]] std::filesystem::path user_data_dir() const override {
    return m_inner.user_data_dir();
  }
  [[nodiscard]] std::expected<std::filesystem::path, std::string> executable_path() const override {
    return m_inner.executable_path();
  }
  std::expected<void, std::string> request_exit(int exit_code) override {
    return m_inner.request_exit(exit_code);
  }

  SaveDialogResult save_dialog(const SaveDialogRequest& request) override;
  OpenDialogResult open_dialog(const OpenDialogRequest& request) override;
  std::expected<void, std::string> open_with_default_application(
      const std::filesystem::path& path) override;

 private:
  // The script's `key` entry for the request with that index, recording `record` first.
  std::expected<Json, std::string> next_answer(const char* key, std::size_t& counter,
                                               const Json& record);

  Platform& m_inner;
  std::filesystem::path m_script;
  std::mutex m_mutex;
  std::size_t m_saves = 0;
  std::size_t m_opens = 0;
  std::size_t m_launches = 0;
};

// The scripted platform when ORDAVIN_E2E_DIALOGS names a script, otherwise nothing (the real
// dialogs stay).
std::unique_ptr<Platform> scripted_dialogs_from_environment(Platform& inner);

}  // namespace ordavin
