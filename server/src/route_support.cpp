/*
 * Helpers shared by the route handlers: query parameters read as whole numbers, date checks that
 * add field errors, existence queries, and answers that send back a stored file.
 */
#include "route_support.hpp"

#include <charconv>
#include <stdexcept>

#include "clock_text.hpp"

namespace ordavin::server {

std::optional<std::int64_t> query_integer(const HttpRequest& request, const std::string& key,
                                          FieldErrors& errors, IntegerRange range) {
  if (!request.has_param(key)) return std::nullopt;
  const std::string text = request.get_param_value(key);
  std::int64_t value = 0;
  // The whole text must parse. "12abc", "+5" and an empty value all fail, as does a number outside
  // int64.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && value >= range.low &&
      value <= range.high) {
    return value;
  }
  // A range is counted as bounded when either end differs from the defaults. Example: with range
  // {1, 100}, "0" records the "int_range" error with both bounds in its message; with the default
  // range only "int_type" is recorded.
  const bool bounded = range.low != IntegerRange{}.low || range.high != IntegerRange{}.high;
  errors.add(key,
             bounded ? key + ": ожидается целое число от " + std::to_string(range.low) + " до " +
                           std::to_string(range.high)
                     : key + ": ожидается целое число",
             bounded ? "int_range" : "int_type");
  return std::nullopt;
}

void check_date(FieldErrors& errors, const std::string& key,
                const std::optional<std::string>& value) {
  if (value && !is_calendar_date(*value)) {
    errors.add(key, key + ": ожидается дата ГГГГ-ММ-ДД", "date_type");
  }
}

bool batch_exists(Connection& db, std::int64_t id) {
  return exists(db, "SELECT 1 FROM batches WHERE id = ?", id);
}

bool organization_exists(Connection& db, std::int64_t id) {
  return exists(db, "SELECT 1 FROM organizations WHERE id = ?", id);
}

Outcome stored_file_answer(Call& call, Statement row, const std::string& not_found,
                           const std::string& what) {
  std::string stored_name;
  std::string file_name;
  {
    // Reset the statement before the file is read, so the database is not held meanwhile.
    Statement found = std::move(row);
    // No row means the record does not exist: column 0 is the stored name and column 1 the name
    // given to the client.
    if (!found.step()) return fail(404, not_found);
    stored_name = found.text(0);
    file_name = found.text(1);
  }
  // A missing file throws rather than answering 404, because the record exists. When the handler
  // runs under Router::guarded, this is logged and answered as 500.
  auto bytes = call.context.files.read(stored_name);
  if (!bytes) throw std::runtime_error("stored " + what + " missing: " + bytes.error());
  return Answer{200, FileBody{.bytes = std::move(*bytes), .file_name = file_name}};
}

}  // namespace ordavin::server
