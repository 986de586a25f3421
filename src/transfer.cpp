/*
 * Sends document and report files to the accounting API and saves downloaded ones under a folder
 * per kind, each entry point registered as a task command. Uploads build a libcurl multipart Form
 * on a fresh handle and go through post_form, which turns any completed exchange into an
 * ApiResponse whatever its status. Downloads go through download, which treats only 2xx as success
 * and writes the body to disk. Both use transfer_headers for the bearer token, and every failure
 * comes back as a user-facing text, not an exception.
 */
#include "transfer.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <system_error>

#include "api_config.hpp"
#include "body_text.hpp"
#include "file_io.hpp"
#include "http_client.hpp"
#include "text/utf8.hpp"
#include "utf8_text.hpp"

namespace ordavin {
namespace {

// Frees the mime tree when a Form goes out of scope, on every return path.
struct MimeDeleter {
  void operator()(curl_mime* mime) const noexcept { curl_mime_free(mime); }
};
using CurlMime = std::unique_ptr<curl_mime, MimeDeleter>;

// Every file part is sent as generic binary, whatever its extension.
constexpr const char* file_content_type = "application/octet-stream";
constexpr std::string_view default_upload_name = "document.bin";

struct KindInfo {
  std::string_view folder;
  std::string_view folder_error;
};

// Maps a kind to its folder name under the base directory and to the error text whose {} takes the
// system message. The trailing return covers a value outside the two enumerators.
KindInfo info_of(TransferKind kind) {
  switch (kind) {
    case TransferKind::downloads:
      return {.folder = "downloads", .folder_error = "Не удалось создать папку загрузок: {}"};
    case TransferKind::reports:
      return {.folder = "reports", .folder_error = "Не удалось создать папку отчётов: {}"};
  }
  return {.folder = "downloads", .folder_error = "Не удалось создать папку загрузок: {}"};
}

// A multipart form bound to the HTTP client that will send it.
class Form {
 public:
  // curl_mime_init may return null; both add methods then report failure instead of using it.
  explicit Form(CURL* easy) : m_mime(curl_mime_init(easy)) {}

  // A text part. False only when libcurl cannot allocate it.
  bool add_text(const char* name, std::string_view value) {
    curl_mimepart* part = m_mime ? curl_mime_addpart(m_mime.get()) : nullptr;
    return part != nullptr && curl_mime_name(part, name) == CURLE_OK &&
           curl_mime_data(part, value.data(), value.size()) == CURLE_OK;
  }

  // The `file` part with its bytes, file name and content type.
  std::expected<void, std::string> add_file(std::string_view bytes, const std::string& file_name) {
    curl_mimepart* part = m_mime ? curl_mime_addpart(m_mime.get()) : nullptr;
    if (part == nullptr) return std::unexpected(file_error(CURLE_OUT_OF_MEMORY));
    // The braced list calls all four setters, in order, before the loop checks any result; the
    // first failing code is the one reported.
    for (const CURLcode code :
         {curl_mime_name(part, "file"), curl_mime_data(part, bytes.data(), bytes.size()),
          curl_mime_filename(part, file_name.c_str()), curl_mime_type(part, file_content_type)}) {
      if (code != CURLE_OK) return std::unexpected(file_error(code));
    }
    return {};
  }

  [[nodiscard]] curl_mime* get() const { return m_mime.get(); }

 private:
  static std::string file_error(CURLcode code) {
    return fmt::format("Файл: {}", curl_easy_strerror(code));
  }

  CurlMime m_mime;
};

// The headers of every transfer: the bearer token when one is held, and no Accept (libcurl
// would add "*/*") or Expect (it would hold a large body back for "100 Continue").
CurlHeaders transfer_headers(const ApiState& state) {
  CurlHeaders headers;
  if (auto token = state.token()) headers.add("Authorization", fmt::format("Bearer {}", *token));
  headers.suppress("Accept");
  headers.suppress("Expect");
  return headers;
}

// A reply cut off while its body was being read gets the read-failure text; every earlier failure
// counts as the network being unavailable.
std::string error_text(const HttpFailure& failure) {
  return failure.stage == HttpFailure::Stage::reading_body
             ? read_failed_error(failure.message)
             : network_unavailable_error(failure.message);
}

// Headers are taken by value, so their list stays alive until perform_request has finished with
// it.
std::expected<ApiResponse, std::string> post_form(CURL* easy, const std::string& url,
                                                  const Form& form, CurlHeaders headers) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_MIMEPOST, form.get());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  auto reply = perform_request(easy);
  if (!reply) return std::unexpected(error_text(reply.error()));
  // Any completed exchange is returned as a response. ok marks only 200 to 299, so 204 is ok,
  // while 404 comes back with ok false and its decoded body.
  return ApiResponse{.ok = reply->status >= 200 && reply->status <= 299,
                     .status = reply->status,
                     .body = decode_body_text(reply->body, reply->content_type)};
}

// The final name component of an upload's path, or "document.bin".
std::string upload_file_name(const std::string& file_path) {
  // E.g. "/home/u/scan.pdf" gives "scan.pdf". A path ending in a separator has an empty filename,
  // and a name path_text cannot convert also falls back to the default.
  const auto name = path_text(std::filesystem::path(file_path).filename());
  if (!name || name->empty()) return std::string(default_upload_name);
  return *name;
}

// The body slot stays empty when no body text is available.
std::string download_status_error(long status, std::string_view body = {}) {
  return fmt::format("Ошибка загрузки ({}): {}", status, body);
}

// Fetches the whole body into memory first and only then picks the name and folder, so a failed
// request creates no file.
std::expected<std::string, std::string> download(const ApiState& state, const std::string& url,
                                                 const std::optional<std::string>& file_name,
                                                 const std::string& default_name,
                                                 TransferKind kind) {
  const CurlEasy easy = make_curl_easy();
  if (!easy) return std::unexpected(network_unavailable_error("cannot create an HTTP client"));
  const CurlHeaders headers = transfer_headers(state);
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  auto reply = perform_request(easy.get());
  const auto is_success = [](long status) { return status >= 200 && status <= 299; };
  if (!reply) {
    const HttpFailure& failure = reply.error();
    // No status arrived at all, so this counts as a connection problem.
    if (failure.stage == HttpFailure::Stage::before_head) {
      return std::unexpected(network_unavailable_error(failure.message));
    }
    // An error answer whose body broke off is still an error answer, its body counted empty.
    if (!is_success(failure.status)) return std::unexpected(download_status_error(failure.status));
    // Reached only when a 2xx answer's body broke off.
    return std::unexpected(fmt::format("Не удалось прочитать файл: {}", failure.message));
  }
  if (!is_success(reply->status)) {
    return std::unexpected(
        download_status_error(reply->status, decode_body_text(reply->body, reply->content_type)));
  }

  // A present, non-blank name wins; otherwise the id-based default is used. Either is sanitized,
  // e.g. "a/b:c.pdf" becomes "a_b_c.pdf".
  const std::string name =
      sanitize_file_name(file_name && !is_blank_text(*file_name) ? *file_name : default_name);
  auto folder = appdata_transfer_dir(kind);
  if (!folder) return std::unexpected(std::move(folder.error()));
  const std::filesystem::path target = *folder / name;
  // Checked before writing, so that a path the page cannot be given leaves no file behind.
  auto text = path_text(target);
  if (!text) return std::unexpected("Некорректный путь к файлу");
  // The page receives the path text only after the write succeeded.
  if (auto written = write_file_replacing(target, reply->body); !written) {
    return std::unexpected(fmt::format("Не удалось сохранить файл: {}", written.error()));
  }
  return *text;
}

// Joins with one slash, e.g. base B and path "reporting/reports" give "B/reporting/reports".
std::string endpoint(std::string_view base_url, std::string_view path) {
  return fmt::format("{}/{}", base_url, path);
}

}  // namespace

// Works byte by byte. Every forbidden character is ASCII, and UTF-8 multibyte sequences use only
// bytes at or above 0x80, so non-Latin names pass through unchanged and the length never changes.
std::string sanitize_file_name(std::string_view name) {
  static constexpr std::string_view forbidden = "/\\:*?\"<>|";
  std::string out(name);
  for (char& c : out) {
    if (forbidden.find(c) != std::string_view::npos) c = '_';
  }
  return out;
}

// The base is APPDATA made absolute when it is set and valid UTF-8, otherwise the current
// directory. E.g. APPDATA=/x gives /x/Ordavin/reports for reports. create_directories also makes
// missing parents and reports no error for a folder that already exists.
std::expected<std::filesystem::path, std::string> appdata_transfer_dir(TransferKind kind) {
  const KindInfo info = info_of(kind);
  std::error_code error;
  // The host never changes its own environment, so reading it from a task is safe.
  const char* appdata = std::getenv("APPDATA");
  const std::filesystem::path base = appdata != nullptr && is_valid_utf8(appdata)
                                         ? std::filesystem::absolute(appdata, error)
                                         : std::filesystem::current_path(error);
  // fmt::runtime is needed because folder_error is chosen at run time; its single {} receives the
  // system message.
  if (error) return std::unexpected(fmt::format(fmt::runtime(info.folder_error), error.message()));
  std::filesystem::path folder = base / "Ordavin" / info.folder;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(fmt::format(fmt::runtime(info.folder_error), error.message()));
  return folder;
}

std::expected<ApiResponse, std::string> api_upload_document(const ApiState& state,
                                                            std::string_view base_url,
                                                            std::uint64_t batch_id,
                                                            const std::string& file_path,
                                                            const std::string& document_type) {
  std::error_code error;
  // Checked separately so that a missing file gets its own message instead of a generic read
  // failure.
  if (!std::filesystem::exists(file_path, error)) {
    return std::unexpected(fmt::format("Файл не найден: {}", file_path));
  }
  auto bytes = read_whole_file(file_path);
  if (!bytes) {
    return std::unexpected(fmt::format("Не удалось прочитать файл: {}", bytes.error().message));
  }

  const CurlEasy easy = make_curl_easy();
  if (!easy) return std::unexpected(network_unavailable_error("cannot create an HTTP client"));
  Form form(easy.get());
  // Parts go on the wire as document_type, then file. A failing text part here can only be an
  // allocation failure, so it is reported as out of memory.
  if (!form.add_text("document_type", document_type)) {
    return std::unexpected(network_unavailable_error(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
  }
  if (auto added = form.add_file(*bytes, upload_file_name(file_path)); !added) {
    return std::unexpected(std::move(added.error()));
  }
  return post_form(easy.get(),
                   endpoint(base_url, fmt::format("accounting/batches/{}/documents", batch_id)),
                   form, transfer_headers(state));
}

std::expected<ApiResponse, std::string> api_upload_report(const ApiState& state,
                                                          std::string_view base_url,
                                                          const ReportUpload& report) {
  const CurlEasy easy = make_curl_easy();
  if (!easy) return std::unexpected(network_unavailable_error("cannot create an HTTP client"));
  Form form(easy.get());
  // A view over the report's byte vector, so the bytes are not copied before the form takes them.
  const std::string_view bytes(reinterpret_cast<const char*>(report.bytes.data()),
                               report.bytes.size());
  // An absent text and an empty one are both left out.
  const std::string date_from = report.date_from.value_or("");
  const std::string date_to = report.date_to.value_or("");
  const std::string idempotency_key = report.idempotency_key.value_or("");
  // Order: report_type, title, file, then the optional dates. A file-part error returns its own
  // text; a text-part failure leaves built false and ends in the out-of-memory error.
  bool built =
      form.add_text("report_type", report.report_type) && form.add_text("title", report.title);
  if (built) {
    if (auto added = form.add_file(bytes, report.file_name); !added) {
      return std::unexpected(std::move(added.error()));
    }
  }
  if (built && !date_from.empty()) built = form.add_text("date_from", date_from);
  if (built && !date_to.empty()) built = form.add_text("date_to", date_to);
  if (!built) {
    return std::unexpected(network_unavailable_error(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
  }
  CurlHeaders headers = transfer_headers(state);
  // The Idempotency-Key header is added only for a non-empty key, on top of the usual transfer
  // headers.
  if (!idempotency_key.empty()) headers.add("Idempotency-Key", idempotency_key);
  return post_form(easy.get(), endpoint(base_url, "reporting/reports"), form, std::move(headers));
}

std::expected<std::string, std::string> api_download_document(
    const ApiState& state, std::string_view base_url, std::uint64_t batch_id, std::uint64_t doc_id,
    const std::optional<std::string>& file_name) {
  // E.g. document 42 with no usable name is saved as document_42.bin in the downloads folder.
  return download(state,
                  endpoint(base_url, fmt::format("accounting/batches/{}/documents/{}/download",
                                                 batch_id, doc_id)),
                  file_name, fmt::format("document_{}.bin", doc_id), TransferKind::downloads);
}

std::expected<std::string, std::string> api_download_report(
    const ApiState& state, std::string_view base_url, std::uint64_t report_id,
    const std::optional<std::string>& file_name) {
  return download(state,
                  endpoint(base_url, fmt::format("reporting/reports/{}/download", report_id)),
                  file_name, fmt::format("report_{}.bin", report_id), TransferKind::reports);
}

void register_transfer_commands(CommandTable& table, const ApiState& state) {
  // Shared adapter: an error text passes through unchanged, an ApiResponse becomes its JSON form,
  // and a download's saved path becomes a JSON string.
  const auto as_reply = [](auto result) -> CommandResult {
    if (!result) return std::unexpected(std::move(result.error()));
    if constexpr (std::is_same_v<std::decay_t<decltype(*result)>, ApiResponse>) {
      return to_json(*result);
    } else {
      return Json(std::move(*result));
    }
  };
  // Every command here runs as a task because it waits on the network or disk. The argument
  // descriptors map the page's JSON keys to the lambda's parameters in order. The lambdas hold a
  // reference to state, so state must outlive the table.
  table.add(
      "api_upload_document", RunsOn::task,
      [&state, as_reply](std::uint64_t batch_id, const std::string& file_path,
                         const std::string& document_type) {
        return as_reply(
            api_upload_document(state, API_BASE_URL, batch_id, file_path, document_type));
      },
      IdArg{"batchId"}, TextArg{"filePath"}, TextArg{"documentType"});
  table.add(
      "api_download_document", RunsOn::task,
      [&state, as_reply](std::uint64_t batch_id, std::uint64_t doc_id,
                         const std::optional<std::string>& file_name) {
        return as_reply(api_download_document(state, API_BASE_URL, batch_id, doc_id, file_name));
      },
      IdArg{"batchId"}, IdArg{"docId"}, TextOrNullArg{"fileName"});
  table.add(
      "api_upload_report", RunsOn::task,
      [&state, as_reply](std::string file_name, std::vector<std::uint8_t> bytes,
                         std::string report_type, std::string title,
                         std::optional<std::string> date_from, std::optional<std::string> date_to,
                         std::optional<std::string> idempotency_key) {
        const ReportUpload report{.file_name = std::move(file_name),
                                  .bytes = std::move(bytes),
                                  .report_type = std::move(report_type),
                                  .title = std::move(title),
                                  .date_from = std::move(date_from),
                                  .date_to = std::move(date_to),
                                  .idempotency_key = std::move(idempotency_key)};
        return as_reply(api_upload_report(state, API_BASE_URL, report));
      },
      TextArg{"fileName"}, BytesArg{"bytes"}, TextArg{"reportType"}, TextArg{"title"},
      TextOrNullArg{"dateFrom"}, TextOrNullArg{"dateTo"}, TextOrNullArg{"idempotencyKey"});
  table.add(
      "api_download_report", RunsOn::task,
      [&state, as_reply](std::uint64_t report_id, const std::optional<std::string>& file_name) {
        return as_reply(api_download_report(state, API_BASE_URL, report_id, file_name));
      },
      IdArg{"reportId"}, TextOrNullArg{"fileName"});
}

}  // namespace ordavin
