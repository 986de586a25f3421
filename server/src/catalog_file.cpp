/*
 * Loads a gzip-compressed JSON catalog of waste types. The whole file is decompressed into memory
 * and parsed as one array. Every record must carry a text code and name or the whole file is
 * refused. Records without a hazard class from 1 to 5 are skipped, and each kept one becomes a
 * registrable entry. A missing `fkko_code` is built from the code's digits by `printed_fkko_code`.
 */
#include "catalog_file.hpp"

#include <zlib.h>

#include <memory>
#include <nlohmann/json.hpp>

namespace ordavin::server {

namespace {

// This deleter makes the gzip handle close on every return path of `gunzip_file`.
struct GzCloser {
  void operator()(gzFile file) const { gzclose(file); }
};

std::expected<std::string, std::string> gunzip_file(const std::filesystem::path& path) {
  std::unique_ptr<gzFile_s, GzCloser> file(gzopen(path.c_str(), "rb"));
  if (!file) return std::unexpected(path.string() + ": cannot open");
  std::string text;
  // The file is read in 64 KiB chunks.
  char buffer[1 << 16];
  for (;;) {
    const int read = gzread(file.get(), buffer, sizeof buffer);
    // A negative count is a read error; gzerror supplies its text.
    if (read < 0) {
      int code = 0;
      return std::unexpected(path.string() + ": " + gzerror(file.get(), &code));
    }
    // A count of zero means all data has been read.
    if (read == 0) break;
    text.append(buffer, static_cast<std::size_t>(read));
  }
  return text;
}

}  // namespace

std::string printed_fkko_code(const std::string& code) {
  std::string digits;
  for (const char c : code) {
    if (c >= '0' && c <= '9') digits += c;
  }
  // Every character other than a digit is dropped, and exactly eleven digits must remain. They are
  // grouped by widths 1, 2, 3, 2, 2 and 1.
  if (digits.size() != 11) return {};
  return digits.substr(0, 1) + ' ' + digits.substr(1, 2) + ' ' + digits.substr(3, 3) + ' ' +
         digits.substr(6, 2) + ' ' + digits.substr(8, 2) + ' ' + digits.substr(10, 1);
}

std::expected<std::vector<WasteTypeEntry>, std::string> read_catalog_file(
    const std::filesystem::path& path) {
  auto text = gunzip_file(path);
  if (!text) return std::unexpected(text.error());
  const auto records = nlohmann::json::parse(*text, nullptr, false);
  if (records.is_discarded() || !records.is_array()) {
    return std::unexpected(path.string() + ": not a JSON array");
  }
  std::vector<WasteTypeEntry> entries;
  for (const auto& record : records) {
    // A record without text code or name fails the whole file, whereas a bad hazard class below
    // only skips that record.
    if (!record.is_object() || !record.value("code", nlohmann::json()).is_string() ||
        !record.value("name", nlohmann::json()).is_string()) {
      return std::unexpected(path.string() + ": a record lacks its code or name");
    }
    const auto hazard = record.value("hazard_class", nlohmann::json());
    if (!hazard.is_number_integer() || hazard.get<int>() < 1 || hazard.get<int>() > 5) continue;
    WasteTypeEntry entry;
    entry.code = record["code"].get<std::string>();
    entry.name = record["name"].get<std::string>();
    const auto fkko = record.value("fkko_code", nlohmann::json());
    // When the code does not carry eleven digits, this gives an empty `fkko_code`.
    entry.fkko_code = fkko.is_string() ? fkko.get<std::string>() : printed_fkko_code(entry.code);
    entry.hazard_class = hazard.get<std::int64_t>();
    const auto state = record.value("aggregate_state", nlohmann::json());
    if (state.is_string()) entry.aggregate_state = state.get<std::string>();
    // Every entry that gets this far is marked registrable.
    entry.registration_allowed = true;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace ordavin::server
