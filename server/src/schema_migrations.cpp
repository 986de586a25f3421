#include "schema_migrations.hpp"

#include <array>
#include <string>

namespace ordavin::server {

namespace {

// Each entry turns version N into version N + 1. Entries are never edited once released:
// a change of layout is a new entry.
constexpr std::array<const char*, 3> migrations = {
    // 1: users, reference lists, batches with their balance in grams, operations,
    // classification history, documents and reports.
    R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  full_name TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('operator', 'chief', 'ecologist', 'admin'))
);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE departments (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE organizations (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE waste_types (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  fkko_code TEXT NOT NULL,
  hazard_class INTEGER,
  aggregate_state TEXT,
  registration_allowed INTEGER NOT NULL
);
CREATE TABLE batches (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  fkko_code TEXT NOT NULL,
  hazard_class INTEGER,
  status TEXT NOT NULL,
  volume REAL NOT NULL,
  volume_unit TEXT NOT NULL,
  received_grams INTEGER NOT NULL,
  processed_grams INTEGER NOT NULL DEFAULT 0,
  disposed_grams INTEGER NOT NULL DEFAULT 0,
  remaining_grams INTEGER NOT NULL CHECK (remaining_grams >= 0),
  received_at TEXT NOT NULL,
  received_epoch INTEGER NOT NULL,
  storage_deadline_hours INTEGER NOT NULL,
  source_department TEXT,
  composition TEXT,
  organization_id INTEGER REFERENCES organizations(id),
  created_by INTEGER REFERENCES users(id)
);
CREATE INDEX batches_status ON batches(status);
CREATE TABLE operations (
  id INTEGER PRIMARY KEY,
  batch_id INTEGER NOT NULL REFERENCES batches(id),
  operation_type TEXT NOT NULL,
  quantity_grams INTEGER NOT NULL CHECK (quantity_grams > 0),
  organization_id INTEGER NOT NULL REFERENCES organizations(id),
  notes TEXT NOT NULL,
  operation_at TEXT NOT NULL,
  user_id INTEGER REFERENCES users(id)
);
CREATE INDEX operations_batch ON operations(batch_id);
CREATE TABLE classification_history (
  id INTEGER PRIMARY KEY,
  batch_id INTEGER NOT NULL REFERENCES batches(id),
  operation_type TEXT NOT NULL,
  operation_at TEXT NOT NULL,
  notes TEXT NOT NULL,
  user_id INTEGER REFERENCES users(id),
  user_name TEXT NOT NULL,
  old_hazard_class INTEGER,
  new_hazard_class INTEGER
);
CREATE INDEX classification_history_batch ON classification_history(batch_id);
CREATE TABLE batch_documents (
  id INTEGER PRIMARY KEY,
  batch_id INTEGER NOT NULL REFERENCES batches(id),
  document_type TEXT NOT NULL,
  file_name TEXT NOT NULL,
  stored_name TEXT NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  user_id INTEGER REFERENCES users(id)
);
CREATE INDEX batch_documents_batch ON batch_documents(batch_id);
CREATE TABLE reports (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  file_name TEXT NOT NULL,
  report_type TEXT NOT NULL,
  stored_name TEXT NOT NULL UNIQUE,
  size INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  date_from TEXT,
  date_to TEXT,
  user_id INTEGER REFERENCES users(id)
);
)sql",
    // 2: remembered answers of writes sent with an Idempotency-Key.
    R"sql(
CREATE TABLE idempotent_answers (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  idempotency_key TEXT NOT NULL,
  method TEXT NOT NULL,
  path TEXT NOT NULL,
  status INTEGER NOT NULL,
  body TEXT NOT NULL,
  created_epoch INTEGER NOT NULL,
  PRIMARY KEY (user_id, idempotency_key)
);
CREATE INDEX idempotent_answers_age ON idempotent_answers(created_epoch);
)sql",
    // 3: the digest of the request each remembered answer belongs to, so that a key reused with
    // other data is refused rather than answered with the first result.
    R"sql(
ALTER TABLE idempotent_answers ADD COLUMN request_digest TEXT NOT NULL DEFAULT '';
)sql",
};

}  // namespace

// Equals the number of migration scripts, three here, since each step raises the version by one.
int latest_schema_version() {
  return static_cast<int>(migrations.size());
}

// A new SQLite database reports user_version 0, so every migration runs on it.
int schema_version(Connection& db) {
  auto stmt = db.query("PRAGMA user_version");
  stmt.step();
  return static_cast<int>(stmt.integer(0));
}

void migrate_schema(Connection& db, int target) {
  const int current = schema_version(db);
  // A higher version means a layout this server does not know, so it stops with a DatabaseError
  // rather than run against those tables.
  if (current > latest_schema_version()) {
    throw DatabaseError(SQLITE_ERROR, "the database has schema version " + std::to_string(current) +
                                          ", newer than this server knows (" +
                                          std::to_string(latest_schema_version()) + ")");
  }
  // Example: at version 1 with target 3, migrations[1] and migrations[2] run and leave version 3;
  // a target at or below the current version runs nothing.
  for (int version = current; version < target; ++version) {
    Transaction tx(db, Transaction::Mode::write);
    db.exec(migrations[static_cast<std::size_t>(version)]);
    // The version is raised only in the transaction that ran its script, so the new number is
    // committed together with that script's changes.
    db.exec("PRAGMA user_version = " + std::to_string(version + 1));
    tx.commit();
  }
}

}  // namespace ordavin::server
