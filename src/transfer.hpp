#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_state.hpp"
#include "command_table.hpp"
#include "transport.hpp"

namespace ordavin {

// The folders below APPDATA that downloads land in.
enum class TransferKind : std::uint8_t { downloads, reports };

// Replaces each of / \ : * ? " < > | with "_"; every other character stays.
std::string sanitize_file_name(std::string_view name);

// The value of APPDATA (the working folder "." when it is unset or not UTF-8), then "Ordavin",
// then the kind's folder; missing levels are created. The error is the kind's folder text.
std::expected<std::filesystem::path, std::string> appdata_transfer_dir(TransferKind kind);

// The transfer commands address the server at `base_url` (the built-in API_BASE_URL in the
// program), with the session's bearer token when one is held.

// Sends the file at `file_path` as a batch document: multipart parts `document_type`, `file`.
std::expected<ApiResponse, std::string> api_upload_document(const ApiState& state,
                                                            std::string_view base_url,
                                                            std::uint64_t batch_id,
                                                            const std::string& file_path,
                                                            const std::string& document_type);

struct ReportUpload {
  std::string file_name;
  std::vector<std::uint8_t> bytes;
  std::string report_type;
  std::string title;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  std::optional<std::string> idempotency_key;
};

// Files a built report: multipart parts `report_type`, `title`, `file`, then `date_from` and
// `date_to` when given and not empty.
std::expected<ApiResponse, std::string> api_upload_report(const ApiState& state,
                                                          std::string_view base_url,
                                                          const ReportUpload& report);

// Fetch a stored file into the downloads (reports) folder and return its full path.
std::expected<std::string, std::string> api_download_document(
    const ApiState& state, std::string_view base_url, std::uint64_t batch_id, std::uint64_t doc_id,
    const std::optional<std::string>& file_name);
std::expected<std::string, std::string> api_download_report(
    const ApiState& state, std::string_view base_url, std::uint64_t report_id,
    const std::optional<std::string>& file_name);

// Registers the four transfer commands, all tasks, against the built-in API_BASE_URL.
void register_transfer_commands(CommandTable& table, const ApiState& state);

}  // namespace ordavin
