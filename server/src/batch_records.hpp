#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api_answer.hpp"
#include "sqlite_db.hpp"

namespace ordavin::server {

// The columns every batch read selects, in the order `batch_json` expects them.
extern const std::string kBatchColumns;

// A batch row (selected with kBatchColumns) as the JSON record clients read; `documents` is
// added by the caller.
json batch_json(const Statement& row);

// One batch by id with its documents, or nothing.
std::optional<json> load_batch(Connection& db, std::int64_t id);

// A batch document as listed in a batch's `documents`.
json document_json(const Statement& row, int first_column);

}  // namespace ordavin::server
