#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "api_answer.hpp"
#include "sqlite_db.hpp"

namespace ordavin::server {

// A batch to register, read and checked from the fields that POST accounting/batches takes.
struct NewBatch {
  std::string code;
  std::string name;
  std::string fkko_code;
  std::int64_t hazard_class = 0;
  double volume = 0;
  std::string volume_unit;
  std::int64_t received_grams = 0;
  std::int64_t storage_deadline_hours = 0;
  std::optional<std::string> source_department;
  std::optional<std::string> composition;
  std::optional<std::int64_t> organization_id;
};

// The batch that a JSON object describes, or a 422 listing every field that is wrong.
std::expected<NewBatch, Failure> read_new_batch(const json& object);

// Stores the batch as received now, awaiting classification, registered by the user
// `registered_by`, and returns its id. Refuses a code that is taken (409) and an organization
// that does not exist (422). Runs inside the caller's write transaction.
std::expected<std::int64_t, Failure> insert_new_batch(Connection& db, const NewBatch& batch,
                                                      std::int64_t registered_by);

}  // namespace ordavin::server
