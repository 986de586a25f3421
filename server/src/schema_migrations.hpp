#pragma once

#include "sqlite_db.hpp"

namespace ordavin::server {

// The newest schema version this server knows.
int latest_schema_version();

// Brings the database up to `target` (the newest version by default), one version per
// transaction, and records the version in PRAGMA user_version. A database newer than this
// server is refused, since its layout is unknown here.
void migrate_schema(Connection& db, int target = latest_schema_version());

int schema_version(Connection& db);

}  // namespace ordavin::server
