#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "api_answer.hpp"
#include "router.hpp"
#include "sqlite_db.hpp"

namespace ordavin::server {

// Small reads and checks that the route files share.

// The longest free text of a record (composition, notes, reasons, titles), in characters.
constexpr std::size_t max_note_length = 2000;
// The longest type name of a document or report, in characters.
constexpr std::size_t max_type_length = 64;

struct IntegerRange {
  std::int64_t low = std::numeric_limits<std::int64_t>::min();
  std::int64_t high = std::numeric_limits<std::int64_t>::max();
};

// A whole-number query parameter, nothing when it is absent. A value that is not a whole number
// within `range` records a field error and also yields nothing.
std::optional<std::int64_t> query_integer(const HttpRequest& request, const std::string& key,
                                          FieldErrors& errors, IntegerRange range = {});

// Records a field error when `value` is present and not a calendar date YYYY-MM-DD.
void check_date(FieldErrors& errors, const std::string& key,
                const std::optional<std::string>& value);

// A value of a nullable column (see Statement::optional_integer and optional_text) as JSON.
template <class T>
json or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// True when the query, bound to `values`, yields a row.
template <class... Values>
bool exists(Connection& db, const std::string& sql, const Values&... values) {
  auto row = db.query(sql);
  row.bind(values...);
  return row.step();
}

bool batch_exists(Connection& db, std::int64_t id);
bool organization_exists(Connection& db, std::int64_t id);

// Answers the stored file named by the first row of `row` (stored name, then the name to give
// the client), or 404 with `not_found` when there is no row. `what` names the record in the
// server log when its file has gone from the store.
Outcome stored_file_answer(Call& call, Statement row, const std::string& not_found,
                           const std::string& what);

}  // namespace ordavin::server
