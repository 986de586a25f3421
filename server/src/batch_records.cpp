/*
 * Turns batch rows into the JSON that clients read. Two shared column lists fix the order of the
 * selected fields. `write_batch` and `read_document` read those fields by position. `load_batch`
 * reads a batch's documents first, then the batch row, and writes both as JSON text.
 */
#include "batch_records.hpp"

#include "tons.hpp"

namespace ordavin::server {

// The positions here are the indexes `write_batch` reads: 0 is id, 11 is remaining_grams and 16 is
// organization_id. A new column must be added at the matching index there.
const std::string batch_columns =
    "b.id, b.code, b.name, b.fkko_code, b.hazard_class, b.status, b.volume, b.volume_unit, "
    "b.received_grams, b.processed_grams, b.disposed_grams, b.remaining_grams, b.received_at, "
    "b.storage_deadline_hours, b.source_department, b.composition, b.organization_id";

const std::string document_columns = "d.id, d.document_type, d.file_name, d.size, d.created_at";

// `first_column` lets the five document fields sit after other columns in the same row; they are
// read consecutively from there.
DocumentRecord read_document(const Statement& row, int first_column) {
  return {.id = row.integer(first_column),
          .document_type = row.text(first_column + 1),
          .file_name = row.text(first_column + 2),
          .size = row.integer(first_column + 3),
          .created_at = row.text(first_column + 4)};
}

void write_batch(JsonWriter& out, const Statement& row,
                 const std::vector<DocumentRecord>& documents) {
  // Weights are stored as integer grams and become tons only here. Hazard class, department,
  // composition and organization may be NULL and are read as optional values.
  out.begin_object()
      .key("id")
      .value(row.integer(0))
      .key("code")
      .value(row.text(1))
      .key("name")
      .value(row.text(2))
      .key("fkko_code")
      .value(row.text(3))
      .key("hazard_class")
      .value(row.optional_integer(4))
      .key("status")
      .value(row.text(5))
      .key("volume")
      .value(row.real(6))
      .key("volume_unit")
      .value(row.text(7))
      .key("volume_tons")
      .value(grams_to_tons(row.integer(8)))
      .key("processed_tons")
      .value(grams_to_tons(row.integer(9)))
      .key("disposed_tons")
      .value(grams_to_tons(row.integer(10)))
      .key("remaining_tons")
      .value(grams_to_tons(row.integer(11)))
      .key("received_at")
      .value(row.text(12))
      .key("storage_deadline_hours")
      .value(row.integer(13))
      .key("source_department")
      .value(row.optional_text(14))
      .key("composition")
      .value(row.optional_text(15))
      .key("organization_id")
      .value(row.optional_integer(16))
      .key("documents")
      .begin_array();
  // Documents are written in the order given; a batch without documents gets an empty array.
  for (const auto& document : documents) {
    out.begin_object()
        .key("id")
        .value(document.id)
        .key("document_type")
        .value(document.document_type)
        .key("file_name")
        .value(document.file_name)
        .key("size")
        .value(document.size)
        .key("created_at")
        .value(document.created_at)
        .end_object();
  }
  out.end_array().end_object();
}

std::optional<RawJson> load_batch(Connection& db, std::int64_t id) {
  std::vector<DocumentRecord> documents;
  {
    // The documents statement lives in its own block, so it is finished before the batch query
    // runs. Documents are read even for an id with no batch, and are then dropped.
    auto docs = db.query("SELECT " + document_columns +
                         " FROM batch_documents d WHERE d.batch_id = ? ORDER BY d.id");
    docs.bind(id);
    while (docs.step()) documents.push_back(read_document(docs, 0));
  }
  auto row = db.query("SELECT " + batch_columns + " FROM batches b WHERE b.id = ?");
  row.bind(id);
  // An unknown id yields nothing rather than an error.
  if (!row.step()) return std::nullopt;
  JsonWriter out;
  write_batch(out, row, documents);
  // The JSON is kept as written text, so it does not need to be built again as a json value.
  return RawJson{out.take()};
}

}  // namespace ordavin::server
