/*
 * Keeps the application's local files. Documents saved from the page, or copied in from a path it
 * names, go under a folder in the user's data directory; exports go wherever the user picks in a
 * save dialog. Stored files are opened with their default application only after checks that
 * refuse anything that would run a program. File names are built from text the page sends, so they
 * stay inside that folder, and distinct batch codes never share a name. The four public operations
 * are registered as bridge commands, which turn their error text into a failed command result.
 */
#include "local_store.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <system_error>

#include "app_context.hpp"
#include "file_io.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "utf8_text.hpp"

namespace ordavin {
namespace {

// Used by stored_file_name when the given name leaves nothing usable as a file name.
constexpr std::string_view default_document_name = "document.bin";

// Only the first two characters are examined, so "C:" alone and "c:x" both count as starting with
// a drive.
bool starts_with_drive(std::string_view text) {
  return text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':';
}

// Length of the UTF-8 sequence that starts with `byte`; 1 for a byte that starts none, so that
// every stray byte counts as one character.
std::size_t sequence_length(unsigned char byte) {
  // Lead bytes 0xF0–0xF4 start four-byte sequences; 0xF5 and above start none and fall through to
  // 1 below.
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  // 0xE0–0xEF start three-byte sequences. Example: 0xD0, the lead byte of "П", fails this test and
  // gives 2 on the next line.
  if (byte >= 0xE0) return byte <= 0xEF ? 3 : 1;
  // 0xC2–0xDF start two-byte sequences; continuation bytes 0x80–0xBF and the never-valid 0xC0 and
  // 0xC1 count as one each.
  if (byte >= 0xC2) return 2;
  return 1;
}

// FNV-1a over the code's bytes, folded to 32 bits: stable across runs, builds and platforms.
std::string short_hash(std::string_view text) {
  // Each byte is XORed in and then multiplied; the multiplication wraps modulo 2^64, as unsigned
  // arithmetic does.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  // The high half is XORed into the low half before truncating, so every input bit reaches the
  // result; {:08x} pads the result to exactly eight hex digits.
  return fmt::format("{:08x}", static_cast<std::uint32_t>(hash ^ (hash >> 32)));
}

std::string subfolder_refusal(std::string_view subfolder) {
  return fmt::format("Не удалось создать каталог: папка «{}» выходит за пределы папки Ordavin",
                     subfolder);
}

// The components of a subfolder ("/" and "\" both separate), or nothing when the subfolder
// would leave the Ordavin folder.
std::optional<std::vector<std::string_view>> subfolder_components(std::string_view subfolder) {
  // A leading separator or drive would let the joined path replace or leave the Ordavin folder, so
  // such a subfolder is refused outright.
  if (subfolder.starts_with('/') || subfolder.starts_with('\\') || starts_with_drive(subfolder)) {
    return std::nullopt;
  }
  std::vector<std::string_view> components;
  while (!subfolder.empty()) {
    // Example: "a/./b\c" yields the parts "a", ".", "b" and "c" in turn. "." and the empty parts
    // left by doubled or trailing separators are dropped, giving {a, b, c}.
    const auto cut = subfolder.find_first_of("/\\");
    const std::string_view part = subfolder.substr(0, cut);
    // A ".." anywhere refuses the whole subfolder instead of being resolved, so "a/../b" is
    // refused as well.
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") components.push_back(part);
    // The last part has no separator after it. An empty subfolder yields no components and so
    // names the base folder itself.
    if (cut == std::string_view::npos) break;
    subfolder.remove_prefix(cut + 1);
  }
  return components;
}

// The view borrows the vector's storage and is valid only while the vector lives, here for one
// command call.
std::string_view as_chars(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Extensions whose default action runs a program: launchers, scripts, installers and the
// executable types of Windows.
constexpr std::array executable_extensions = {
    "desktop", "appimage", "run", "sh",   "bash", "zsh", "csh",         "ksh",    "fish", "py",
    "pyw",     "pl",       "rb",  "php",  "jar",  "exe", "com",         "bat",    "cmd",  "msi",
    "msp",     "lnk",      "ps1", "psm1", "vbs",  "vbe", "js",          "jse",    "wsf",  "wsh",
    "scr",     "pif",      "hta", "cpl",  "msc",  "reg", "application", "gadget", "url"};

// Openings of files that start programs whatever their name: a script's "#!", an ELF program
// (AppImages included), a Windows program, a desktop launcher.
constexpr std::array<std::string_view, 4> executable_openings = {"#!",
                                                                 "\x7f"
                                                                 "ELF",
                                                                 "MZ", "[Desktop Entry]"};

// Reads at most 32 bytes, which is enough for the longest of executable_openings ("[Desktop
// Entry]"). A shorter or empty file yields just what it holds, and an empty result is no error.
std::expected<std::string, std::string> read_opening(const std::filesystem::path& path) {
  struct Closer {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
  };
  // errno is cleared first, so the text reported on failure comes from fopen or fread and not from
  // an earlier call.
  errno = 0;
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::unexpected(system_error_text(errno));
  std::array<char, 32> head{};
  const std::size_t got = std::fread(head.data(), 1, head.size(), file.get());
  // A short read is normal; only a read that got nothing and set the stream's error flag counts as
  // a failure.
  if (got == 0 && std::ferror(file.get()) != 0) return std::unexpected(system_error_text(errno));
  return std::string(head.data(), got);
}

std::string open_failed(std::string_view reason) {
  return fmt::format("Не удалось открыть файл: {}", reason);
}

}  // namespace

// Walks the code byte by byte. Allowed ASCII bytes are copied, and every other character becomes
// one "_", however many bytes it has.
std::string sanitize_batch_code(std::string_view code) {
  std::string mapped;
  bool changed = false;
  for (std::size_t i = 0; i < code.size();) {
    const char c = code[i];
    if (is_ascii_letter(c) || is_ascii_digit(c) || c == '-') {
      mapped.push_back(c);
      ++i;
      continue;
    }
    mapped.push_back('_');
    changed = true;
    // Skips the whole sequence its first byte announces, clamped to the bytes left so that a
    // truncated sequence at the end cannot step past it. Example: "П12" is D0 9F 31 32; D0 gives
    // 2, so "П" becomes a single "_" and the text before the hash is "_12".
    i += std::min(sequence_length(static_cast<unsigned char>(c)), code.size() - i);
  }
  // An empty code would give an empty name part, so it becomes "batch"; it is marked changed and
  // hashed like any replaced code.
  if (mapped.empty()) {
    mapped = "batch";
    changed = true;
  }
  // An unchanged code holds no "_", so a name with the "_" and hash can never equal one.
  if (changed) {
    mapped.push_back('_');
    // The hash is taken over the original code, not the mapped text; this is what tells "П12" from
    // "Б12".
    mapped += short_hash(code);
  }
  return mapped;
}

std::string_view doc_kind_word(std::string_view doc_kind) {
  if (doc_kind == "reception_act") return "акт";
  if (doc_kind == "confirming") return "подтверждение";
  return "документ";
}

std::optional<FileFilter> export_filter(std::string_view file_name) {
  // A name with no dot is compared whole, so a file called "pdf" still gets the PDF filter.
  const auto dot = file_name.rfind('.');
  const std::string extension =
      ascii_lower(dot == std::string_view::npos ? file_name : file_name.substr(dot + 1));
  if (extension == "csv") return FileFilter{.name = "Таблица", .extensions = {"csv"}};
  if (extension == "pdf") return FileFilter{.name = "PDF", .extensions = {"pdf"}};
  // Both Word extensions share one filter, so either can be chosen whichever one the suggested
  // name has.
  if (extension == "doc" || extension == "docx")
    return FileFilter{.name = "Word", .extensions = {"doc", "docx"}};
  if (extension == "xlsx") return FileFilter{.name = "Excel", .extensions = {"xlsx"}};
  return std::nullopt;
}

std::string stored_file_name(std::string_view file_name) {
  // Only the final component is kept, so "../x/report.pdf" and "C:\docs\report.pdf" are both
  // stored as "report.pdf".
  const auto cut = file_name.find_last_of("/\\");
  std::string_view last = cut == std::string_view::npos ? file_name : file_name.substr(cut + 1);
  // A leading drive ("C:", "C:report.doc") names a drive, not part of the file's name.
  if (cut == std::string_view::npos && starts_with_drive(last)) last.remove_prefix(2);
  // A trailing separator leaves the last part empty. Empty, "." and ".." would name the folder
  // itself; these, and any name that is not valid UTF-8, become "document.bin".
  if (last.empty() || last == "." || last == ".." || !is_valid_utf8(last)) {
    return std::string(default_document_name);
  }
  return std::string(last);
}

std::string source_extension(std::string_view source_path) {
  // Only the final component is examined, so a dot in a folder name never counts.
  const std::string name = std::filesystem::path(source_path).filename().string();
  const auto dot = name.rfind('.');
  // A dot at the first position is not taken as an extension: ".bashrc" gives "bin", while
  // "scan.tar.gz" gives "gz".
  if (dot == std::string::npos || dot == 0) return "bin";
  std::string extension = name.substr(dot + 1);
  // An extension that is not valid UTF-8 is replaced as well, so the stored name stays valid text.
  if (!is_valid_utf8(extension)) return "bin";
  return extension;
}

std::expected<std::filesystem::path, std::string> app_data_subdir(const Platform& platform,
                                                                  std::string_view subfolder) {
  // An empty data path is refused, since joining onto it would give a path relative to the working
  // directory.
  const std::filesystem::path data = platform.user_data_dir();
  if (data.empty()) return std::unexpected("Каталог данных: unknown path");
  const auto components = subfolder_components(subfolder);
  if (!components) return std::unexpected(subfolder_refusal(subfolder));
  // The components are appended one at a time after validation, so both kinds of separator end up
  // as the platform's own.
  std::filesystem::path folder = data / app::identifier / app::product_name;
  for (const std::string_view component : *components) folder /= component;
  std::error_code error;
  // create_directories creates every missing parent and succeeds without change when the folder
  // already exists; only a real failure fills `error`.
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(fmt::format("Не удалось создать каталог: {}", error.message()));
  return folder;
}

std::expected<std::string, std::string> save_document_bytes(const Platform& platform,
                                                            std::string_view file_name,
                                                            std::string_view bytes,
                                                            std::string_view subfolder) {
  // The name is reduced to one component before the folder is made, so the file always lands
  // directly in the chosen subfolder.
  const std::string name = stored_file_name(file_name);
  auto folder = app_data_subdir(platform, subfolder);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::filesystem::path target = *folder / name;
  // The target is replaced if present, so saving the same name twice keeps only the latest bytes.
  if (auto written = write_file_replacing(target, bytes); !written) {
    return std::unexpected(fmt::format("Не удалось сохранить файл: {}", written.error()));
  }
  return lossy_path_text(target);
}

std::expected<std::string, std::string> store_batch_document(const Platform& platform,
                                                             const std::string& source_path,
                                                             std::string_view batch_code,
                                                             std::string_view doc_kind) {
  std::error_code error;
  // exists also reports false when checking fails, so an unreachable location is reported as not
  // found.
  if (!std::filesystem::exists(source_path, error)) {
    return std::unexpected(fmt::format("Файл не найден: {}", source_path));
  }
  // Example: batch "P-12", kind "reception_act" and source "scan.PDF" give "P-12_акт.PDF". Storing
  // the same batch and kind again replaces that file.
  const std::string name = fmt::format("{}_{}.{}", sanitize_batch_code(batch_code),
                                       doc_kind_word(doc_kind), source_extension(source_path));
  // Batch documents always go into the "documents" subfolder.
  auto folder = app_data_subdir(platform, "documents");
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::filesystem::path target = *folder / name;
  if (auto copied = copy_file_replacing(source_path, target); !copied) {
    return std::unexpected(fmt::format("Не удалось скопировать файл: {}", copied.error()));
  }
  return lossy_path_text(target);
}

std::expected<std::optional<std::string>, std::string> export_file_bytes(
    Platform& platform, const std::string& file_name, std::string_view bytes) {
  // The suggested name is passed on as given; only a known extension adds a filter.
  SaveDialogRequest request{.suggested_name = file_name, .filters = {}, .title = {}};
  if (auto filter = export_filter(file_name)) request.filters.push_back(std::move(*filter));
  auto chosen = platform.save_dialog(request);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  const std::optional<std::filesystem::path>& picked = *chosen;
  // A cancelled dialog is a success with no path, which the command turns into a null result.
  if (!picked) return std::optional<std::string>();
  const std::filesystem::path& target = *picked;
  // An empty path is refused rather than written relative to the working directory.
  if (target.empty()) {
    return std::unexpected("Некорректный путь: выбранное место не является локальным файлом");
  }
  // A relative path, or one with no final file name, is refused before anything is written.
  if (!target.is_absolute() || !target.has_filename()) {
    return std::unexpected(
        fmt::format("Некорректный путь: «{}» не является путём к файлу", lossy_path_text(target)));
  }
  if (auto written = write_file_replacing(target, bytes); !written) {
    return std::unexpected(fmt::format("Не удалось сохранить файл: {}", written.error()));
  }
  return lossy_path_text(target);
}

// Checks run from cheapest to costliest: the type and mode from one status call, then the
// extension, and only then the first bytes. A file refused by an earlier check is never read.
std::optional<std::string> open_refusal(const std::filesystem::path& path) {
  std::error_code error;
  // status follows symbolic links, so a link is judged by what it points at.
  const auto status = std::filesystem::status(path, error);
  if (error) return open_failed(error.message());
  // A folder is allowed, to be shown in the file manager, and none of the later file checks apply
  // to it.
  if (std::filesystem::is_directory(status)) return std::nullopt;
  if (!std::filesystem::is_regular_file(status)) return open_failed("это не файл документа");
  using std::filesystem::perms;
  // Any execute bit, whether for owner, group or others, refuses the file whatever its name or
  // content.
  if ((status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
      perms::none) {
    return open_failed("файл помечен как исполняемый, программы не запускаются");
  }
  // extension() keeps the leading dot, hence the size check and substr(1). "report.SH" lowers to
  // ".sh" and is refused; a name with no dot gives an empty extension and goes on to the content
  // check.
  const std::string extension = ascii_lower(path.extension().string());
  if (extension.size() > 1 &&
      std::ranges::find(executable_extensions, std::string_view(extension).substr(1)) !=
          executable_extensions.end()) {
    return open_failed(
        fmt::format("файлы типа {} запускают программы и не открываются", extension));
  }
  // The content check catches programs under a harmless name, such as an ELF program saved as
  // "photo.jpg".
  auto opening = read_opening(path);
  if (!opening) return open_failed(opening.error());
  for (const std::string_view start : executable_openings) {
    if (opening->starts_with(start)) {
      return open_failed("файл содержит программу или сценарий и не открывается");
    }
  }
  return std::nullopt;
}

std::expected<void, std::string> open_document(Platform& platform, const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // Checked before the error code, so a missing file gets its own message instead of the system's
  // description.
  if (status.type() == std::filesystem::file_type::not_found) {
    return std::unexpected("Файл не найден на этом компьютере");
  }
  if (error) return std::unexpected(open_failed(error.message()));
  // open_refusal's texts already carry the open-failure prefix, so they are passed on unwrapped.
  if (auto refusal = open_refusal(path)) return std::unexpected(std::move(*refusal));
  if (auto opened = platform.open_with_default_application(path); !opened) {
    return std::unexpected(open_failed(opened.error()));
  }
  return {};
}

// Each handler holds the platform by reference, which HostServices keeps alive for the whole
// process. The argument names are the keys the page sends.
void register_local_store_commands(CommandTable& table, Platform& platform) {
  // Saving and storing are registered on the main thread; exporting, which shows a dialog, and
  // opening, which starts another application, are registered as tasks.
  table.add(
      "save_document_bytes", RunsOn::main_thread,
      [&platform](const std::string& file_name, const std::vector<std::uint8_t>& bytes,
                  const std::string& subfolder) -> CommandResult {
        auto path = save_document_bytes(platform, file_name, as_chars(bytes), subfolder);
        if (!path) return std::unexpected(std::move(path.error()));
        return Json(std::move(*path));
      },
      TextArg{"filename"}, BytesArg{"bytes"}, TextArg{"subfolder"});
  table.add(
      "store_batch_document", RunsOn::main_thread,
      [&platform](const std::string& source_path, const std::string& batch_code,
                  const std::string& doc_kind) -> CommandResult {
        auto path = store_batch_document(platform, source_path, batch_code, doc_kind);
        if (!path) return std::unexpected(std::move(path.error()));
        return Json(std::move(*path));
      },
      TextArg{"sourcePath"}, TextArg{"batchCode"}, TextArg{"docKind"});
  table.add(
      "export_file_bytes", RunsOn::task,
      [&platform](const std::string& file_name,
                  const std::vector<std::uint8_t>& bytes) -> CommandResult {
        auto path = export_file_bytes(platform, file_name, as_chars(bytes));
        if (!path) return std::unexpected(std::move(path.error()));
        // A cancelled export answers null instead of a path.
        return *path ? Json(std::move(**path)) : Json();
      },
      TextArg{"filename"}, BytesArg{"bytes"});
  table.add(
      "open_document", RunsOn::task,
      [&platform](const std::string& path) -> CommandResult {
        if (auto opened = open_document(platform, path); !opened) {
          return std::unexpected(std::move(opened.error()));
        }
        return Json();
      },
      TextArg{"path"});
}

}  // namespace ordavin
