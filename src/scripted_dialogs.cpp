/*
 * Answers file dialogs and launches from a script. Each request builds a JSON record of what was
 * asked; next_answer then rereads the script under one mutex, appends the record and returns the
 * entry at that kind's running index. A read or parse failure returns before the index advances,
 * so it uses up no answer.
 */
#include "scripted_dialogs.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "utf8_text.hpp"

namespace ordavin {
namespace {

std::string script_error(std::string_view reason) {
  return fmt::format("Сценарий диалогов: {}", reason);
}

// No filters give an empty array in the record, never null.
Json filters_json(const std::vector<FileFilter>& filters) {
  Json list = Json::array();
  for (const auto& filter : filters) {
    Json entry = Json::object();
    entry["name"] = filter.name;
    entry["extensions"] = filter.extensions;
    list.push_back(std::move(entry));
  }
  return list;
}

std::expected<Json, std::string> read_script(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(script_error("cannot read " + lossy_path_text(path)));
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Parsed without exceptions, so malformed text gives a discarded value instead of throwing. A
  // valid array or number is refused too, because only an object can hold the keys.
  Json script = Json::parse(text, nullptr, false);
  if (script.is_discarded() || !script.is_object()) {
    return std::unexpected(script_error("not a JSON object: " + lossy_path_text(path)));
  }
  return script;
}

// A missing or non-string record key skips recording; otherwise the file is opened in append mode
// on each request.
void append_record(const Json& script, const Json& record) {
  const auto it = script.find("record");
  if (it == script.end() || !it->is_string()) return;
  std::ofstream out(it->get<std::string>(), std::ios::app | std::ios::binary);
  out << record.dump() << '\n';
}

}  // namespace

std::expected<Json, std::string> ScriptedDialogs::next_answer(const char* key, std::size_t& counter,
                                                              const Json& record) {
  // Keeps counter updates and appends in order when several task threads ask at once.
  const std::scoped_lock lock(m_mutex);
  auto script = read_script(m_script);
  if (!script) return std::unexpected(std::move(script.error()));
  append_record(*script, record);
  // E.g. save ["/a", null]: the first save takes index 0, the second index 1 (a cancel), and the
  // third index 2 is past the end and gets a null value. The index advances even when the key is
  // absent.
  const std::size_t index = counter++;
  const auto answers = script->find(key);
  if (answers == script->end() || !answers->is_array() || index >= answers->size()) {
    return Json();
  }
  return (*answers)[index];
}

SaveDialogResult ScriptedDialogs::save_dialog(const SaveDialogRequest& request) {
  Json record = Json::object();
  record["dialog"] = "save";
  record["suggested_name"] = request.suggested_name;
  record["title"] = request.title;
  record["filters"] = filters_json(request.filters);
  auto answer = next_answer("save", m_saves, record);
  if (!answer) return std::unexpected(std::move(answer.error()));
  // Only a string picks a file; null, an index past the end or any other type is a cancel.
  if (answer->is_string()) return std::optional<std::filesystem::path>(answer->get<std::string>());
  return std::optional<std::filesystem::path>();
}

OpenDialogResult ScriptedDialogs::open_dialog(const OpenDialogRequest& request) {
  Json record = Json::object();
  record["dialog"] = "open";
  record["title"] = request.title;
  record["multiple"] = request.multiple;
  record["filters"] = filters_json(request.filters);
  auto answer = next_answer("open", m_opens, record);
  if (!answer) return std::unexpected(std::move(answer.error()));
  std::vector<std::filesystem::path> paths;
  // Any non-array answer, including the null past the end, leaves the list empty, which is a
  // cancel; non-string entries inside the list are skipped.
  if (answer->is_array()) {
    for (const auto& path : *answer) {
      if (path.is_string()) paths.emplace_back(path.get<std::string>());
    }
  }
  return paths;
}

std::expected<void, std::string> ScriptedDialogs::open_with_default_application(
    const std::filesystem::path& path) {
  Json record = Json::object();
  record["launch"] = lossy_path_text(path);
  auto answer = next_answer("launch", m_launches, record);
  if (!answer) return std::unexpected(std::move(answer.error()));
  // Only a string fails; true, null or anything else succeeds.
  if (answer->is_string()) return std::unexpected(answer->get<std::string>());
  return {};
}

std::unique_ptr<Platform> scripted_dialogs_from_environment(Platform& inner) {
  const char* script = std::getenv(scripted_dialogs_variable);
  // An empty variable counts as unset.
  if (script == nullptr || *script == '\0') return nullptr;
  return std::make_unique<ScriptedDialogs>(inner, script);
}

}  // namespace ordavin
