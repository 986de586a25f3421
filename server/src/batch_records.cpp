#include "batch_records.hpp"

#include "tons.hpp"

namespace ordavin::server {

const std::string kBatchColumns =
    "b.id, b.code, b.name, b.fkko_code, b.hazard_class, b.status, b.volume, b.volume_unit, "
    "b.received_grams, b.processed_grams, b.disposed_grams, b.remaining_grams, b.received_at, "
    "b.storage_deadline_hours, b.source_department, b.composition, b.organization_id";

namespace {

json optional_integer(const Statement& row, int column) {
  if (row.is_null(column)) return nullptr;
  return row.integer(column);
}

json optional_text(const Statement& row, int column) {
  if (row.is_null(column)) return nullptr;
  return row.text(column);
}

}  // namespace

json batch_json(const Statement& row) {
  return json{
      {"id", row.integer(0)},
      {"code", row.text(1)},
      {"name", row.text(2)},
      {"fkko_code", row.text(3)},
      {"hazard_class", optional_integer(row, 4)},
      {"status", row.text(5)},
      {"volume", row.real(6)},
      {"volume_unit", row.text(7)},
      {"volume_tons", grams_to_tons(row.integer(8))},
      {"processed_tons", grams_to_tons(row.integer(9))},
      {"disposed_tons", grams_to_tons(row.integer(10))},
      {"remaining_tons", grams_to_tons(row.integer(11))},
      {"received_at", row.text(12)},
      {"storage_deadline_hours", row.integer(13)},
      {"source_department", optional_text(row, 14)},
      {"composition", optional_text(row, 15)},
      {"organization_id", optional_integer(row, 16)},
      {"documents", json::array()},
  };
}

json document_json(const Statement& row, int first_column) {
  return json{
      {"id", row.integer(first_column)},          {"document_type", row.text(first_column + 1)},
      {"file_name", row.text(first_column + 2)},  {"size", row.integer(first_column + 3)},
      {"created_at", row.text(first_column + 4)},
  };
}

std::optional<json> load_batch(Connection& db, std::int64_t id) {
  json batch;
  {
    auto row = db.query("SELECT " + kBatchColumns + " FROM batches b WHERE b.id = ?");
    row.bind(id);
    if (!row.step()) return std::nullopt;
    batch = batch_json(row);
  }
  auto docs = db.query(
      "SELECT id, document_type, file_name, size, created_at FROM batch_documents "
      "WHERE batch_id = ? ORDER BY id");
  docs.bind(id);
  while (docs.step()) batch["documents"].push_back(document_json(docs, 0));
  return batch;
}

}  // namespace ordavin::server
