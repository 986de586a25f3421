#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_table.hpp"
#include "platform.hpp"

namespace ordavin {

// A batch code as a file-name part. ASCII letters, digits and "-" stay; every other character
// becomes "_". A code that this changes (or an empty one, which becomes "batch") also gets "_"
// and a short hash of the original code, so two distinct codes never share a stored name:
// "P-12" stays "P-12", while "П12" and "Б12" both map to "_12" and are told apart by the hash.
std::string sanitize_batch_code(std::string_view code);

// "акт" for reception_act, "подтверждение" for confirming, "документ" for anything else
// (exact, case-sensitive).
std::string_view doc_kind_word(std::string_view doc_kind);

// The save-dialog filter for a suggested file name, by its lower-cased extension (the text after
// the last "."; the whole name when it has none); no filter for an unknown extension.
std::optional<FileFilter> export_filter(std::string_view file_name);

// The name under which save_document_bytes stores `file_name`: its final component ("/" and "\"
// both separate), or "document.bin" when it has none.
std::string stored_file_name(std::string_view file_name);

// The extension of a path's final component: the text after its last "." unless that dot is the
// first character; "bin" when there is none.
std::string source_extension(std::string_view source_path);

// The user's data folder, the application identifier, "Ordavin", then `subfolder`, created with
// every missing parent. A subfolder with a drive, a root or a ".." component is refused.
std::expected<std::filesystem::path, std::string> app_data_subdir(const Platform& platform,
                                                                  std::string_view subfolder);

std::expected<std::string, std::string> save_document_bytes(const Platform& platform,
                                                            std::string_view file_name,
                                                            std::string_view bytes,
                                                            std::string_view subfolder);

std::expected<std::string, std::string> store_batch_document(const Platform& platform,
                                                             const std::string& source_path,
                                                             std::string_view batch_code,
                                                             std::string_view doc_kind);

// The chosen path, or nothing when the user cancelled the save dialog.
std::expected<std::optional<std::string>, std::string> export_file_bytes(
    Platform& platform, const std::string& file_name, std::string_view bytes);

// The error text when the item at `path` must not be handed to the default application (it would
// run a program, or it is no document), or nothing when it may be opened.
std::optional<std::string> open_refusal(const std::filesystem::path& path);

// Opens a stored file with its default application, or a folder in the file manager. Programs,
// scripts and launchers are refused.
std::expected<void, std::string> open_document(Platform& platform, const std::string& path);

// Registers save_document_bytes, store_batch_document, export_file_bytes and open_document.
void register_local_store_commands(CommandTable& table, Platform& platform);

}  // namespace ordavin
