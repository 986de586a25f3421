#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api_answer.hpp"
#include "json_writer.hpp"
#include "sqlite_db.hpp"

namespace ordavin::server {

// The columns every batch read selects, in the order `write_batch` expects them.
extern const std::string batch_columns;

// The columns every document read selects (after the batch id), in the order `read_document`
// expects them.
extern const std::string document_columns;

struct DocumentRecord {
  std::int64_t id;
  std::string document_type;
  std::string file_name;
  std::int64_t size;
  std::string created_at;
};

DocumentRecord read_document(const Statement& row, int first_column);

// A batch row (selected with batch_columns) as the record clients read, with its documents.
void write_batch(JsonWriter& out, const Statement& row,
                 const std::vector<DocumentRecord>& documents);

// One batch by id with its documents, as JSON text, or nothing.
std::optional<RawJson> load_batch(Connection& db, std::int64_t id);

}  // namespace ordavin::server
