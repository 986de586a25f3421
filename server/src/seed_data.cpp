/*
 * Loads a JSON seed file into the database inside one write transaction, in a fixed order: users,
 * then department and organization names, then waste types (catalog files first, then records
 * written out inline), then batches. Each step returns a `std::expected`, and the first failure
 * stops the whole load. `apply_seed` then prefixes the message with the file path and returns
 * without committing, so the open transaction is rolled back. Each kind of record is matched by
 * its key (lowercased email, name, code), so reloading the same file updates rows or skips them
 * instead of adding duplicates.
 */
#include "seed_data.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "access_rights.hpp"
#include "batch_intake.hpp"
#include "catalog_file.hpp"
#include "credentials.hpp"
#include "route_support.hpp"
#include "text/ascii.hpp"

namespace ordavin::server {

namespace {

using nlohmann::json;
using Expected = std::expected<void, std::string>;

// True only for a key that is present, holds a string and is not empty; a number, null or "" all
// count as missing.
bool is_text(const json& record, const char* key) {
  return record.contains(key) && record[key].is_string() && !record[key].get<std::string>().empty();
}

// Validates the record, then either updates the user found by the lowercased email or inserts a
// new one, so "Admin@X" and "admin@x" name the same row.
Expected seed_user(Connection& db, const json& user) {
  if (!user.is_object() || !is_text(user, "email") || !is_text(user, "password") ||
      !is_text(user, "full_name") || !is_text(user, "role")) {
    return std::unexpected("each user needs email, password, full_name and role");
  }
  const std::string role = user["role"];
  // The role is checked before any query, so an unknown role writes nothing for this user.
  if (!role_from_text(role)) return std::unexpected("unknown role: " + role);
  // The lowercased email is used for both the lookup and the insert, so the stored key and later
  // lookups agree.
  const std::string email = ascii_lower(user["email"].get<std::string>());
  const std::string password = user["password"];
  auto found = db.query("SELECT id, password_hash FROM users WHERE email = ?");
  found.bind(email);
  if (found.step()) {
    const std::int64_t id = found.integer(0);
    const std::string hash = found.text(1);
    // The stored hash stays while it matches, so a restart does not rehash every password.
    const std::string kept = verify_password(hash, password) ? hash : hash_password(password);
    db.query("UPDATE users SET password_hash = ?, full_name = ?, role = ? WHERE id = ?")
        .bind(kept, user["full_name"].get<std::string>(), role, id)
        .run();
    return {};
  }
  // No row carries this email, so a fresh hash is made for the new user.
  db.query("INSERT INTO users (email, password_hash, full_name, role) VALUES (?, ?, ?, ?)")
      .bind(email, hash_password(password), user["full_name"].get<std::string>(), role)
      .run();
  return {};
}

// Inserts each name into `table` (seed_all passes "departments" or "organizations"). ON
// CONFLICT(name) DO NOTHING makes names already stored, or repeated in the list, a no-op rather
// than an error. A non-string or empty entry fails the whole list.
Expected seed_names(Connection& db, const json& names, const std::string& table) {
  if (!names.is_array()) return std::unexpected(table + " must be a list of names");
  for (const auto& name : names) {
    if (!name.is_string() || name.get<std::string>().empty()) {
      return std::unexpected(table + " must be a list of names");
    }
    db.query("INSERT INTO " + table + " (name) VALUES (?) ON CONFLICT(name) DO NOTHING")
        .bind(name.get<std::string>())
        .run();
  }
  return {};
}

// Upserts by `code`: a new code inserts a row, an existing code has every other column
// overwritten. The bool is stored as 1 or 0.
void upsert_waste_type(Connection& db, const WasteTypeEntry& entry) {
  db.query(
        "INSERT INTO waste_types (code, name, fkko_code, hazard_class, aggregate_state, "
        "registration_allowed) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(code) DO UPDATE SET "
        "name = excluded.name, fkko_code = excluded.fkko_code, hazard_class = "
        "excluded.hazard_class, aggregate_state = excluded.aggregate_state, "
        "registration_allowed = excluded.registration_allowed")
      .bind(entry.code, entry.name, entry.fkko_code, entry.hazard_class, entry.aggregate_state,
            entry.registration_allowed ? 1 : 0)
      .run();
}

// Only `code` and `name` are required. fkko_code defaults to "", registration_allowed defaults to
// true. hazard_class is set only when it is an integer, and aggregate_state only when it is a
// non-empty string; otherwise the entry keeps its default.
std::expected<WasteTypeEntry, std::string> waste_type_from_json(const json& record) {
  if (!record.is_object() || !is_text(record, "code") || !is_text(record, "name")) {
    return std::unexpected("each waste type needs code and name");
  }
  WasteTypeEntry entry;
  entry.code = record["code"];
  entry.name = record["name"];
  entry.fkko_code = record.value("fkko_code", "");
  if (record.contains("hazard_class") && record["hazard_class"].is_number_integer()) {
    entry.hazard_class = record["hazard_class"].get<std::int64_t>();
  }
  if (is_text(record, "aggregate_state")) entry.aggregate_state = record["aggregate_state"];
  entry.registration_allowed = record.value("registration_allowed", true);
  return entry;
}

// Catalog paths are resolved against `folder`, the seed file's directory. Catalogs are loaded
// before the inline records, and both upsert by code, so an inline record overrides a catalog
// entry with the same code. A missing key reads as an empty array and adds nothing.
Expected seed_waste_types(Connection& db, const json& seed, const std::filesystem::path& folder) {
  for (const auto& catalog : seed.value("waste_type_catalogs", json::array())) {
    if (!catalog.is_string()) return std::unexpected("waste_type_catalogs must list file paths");
    auto entries = read_catalog_file(folder / catalog.get<std::string>());
    if (!entries) return std::unexpected(entries.error());
    for (const auto& entry : *entries) upsert_waste_type(db, entry);
  }
  for (const auto& record : seed.value("waste_types", json::array())) {
    auto entry = waste_type_from_json(record);
    if (!entry) return std::unexpected(entry.error());
    upsert_waste_type(db, *entry);
  }
  return {};
}

// A refusal of the batch rules as one line: its text, or its field messages joined with "; ".
std::string failure_text(const Failure& failure) {
  // `detail` is either one message or a list of field objects. For a list, fields with msg "a" and
  // "b" give "a; b", and a field without msg adds "".
  if (failure.detail.is_string()) {
    return failure.detail.get<std::string>();
  }
  std::string text;
  for (const auto& field : failure.detail) {
    if (!text.empty()) {
      text += "; ";
    }
    text += field.value("msg", "");
  }
  return text;
}

// The id of the user named by a batch's `registered_by`, who must hold the right to register
// batches as the route demands of a signed-in user.
std::expected<std::int64_t, std::string> registrar_id(Connection& db, const json& record) {
  // A missing, non-string or empty `registered_by` is refused before any query runs.
  if (!is_text(record, "registered_by")) {
    return std::unexpected("registered_by must be the e-mail of the user who registers it");
  }
  const std::string email = ascii_lower(record["registered_by"].get<std::string>());
  auto found = db.query("SELECT id, role FROM users WHERE email = ?");
  found.bind(email);
  if (!found.step()) {
    return std::unexpected("registered_by " + email + ": no such user");
  }
  // An unknown role text and a known role lacking Right::register_batches are refused alike.
  const auto role = role_from_text(found.text(1));
  if (!role || !role_has_right(*role, Right::register_batches)) {
    return std::unexpected("registered_by " + email + ": this user may not register batches");
  }
  return found.integer(0);
}

// A batch goes through the rules of POST accounting/batches and is registered as received at
// the time of loading. One whose code is taken is left as it is, so that loading the same file
// again on every start adds nothing.
Expected seed_batch(Connection& db, const json& record) {
  if (!record.is_object()) {
    return std::unexpected("each batch must be a record");
  }
  // The code is taken before validation so that every refusal, including a bad registrar, is
  // labelled with it; an absent code reads "without a code".
  const std::string code = is_text(record, "code") ? record["code"].get<std::string>() : "";
  const auto refused = [&](const std::string& why) {
    return std::unexpected("batch " + (code.empty() ? std::string("without a code") : code) + ": " +
                           why);
  };
  // The registrar is checked before the batch fields, so a bad `registered_by` is reported even
  // when the fields are also invalid.
  auto registrar = registrar_id(db, record);
  if (!registrar) {
    return refused(registrar.error());
  }
  auto batch = read_new_batch(record);
  if (!batch) {
    return refused(failure_text(batch.error()));
  }
  // The code check comes after validation, so an invalid record is still refused even when its
  // code already exists.
  if (exists(db, "SELECT 1 FROM batches WHERE code = ?", batch->code)) {
    return {};
  }
  // insert_new_batch can still refuse the batch after read_new_batch accepted it; its Failure is
  // flattened the same way.
  if (auto id = insert_new_batch(db, *batch, *registrar); !id) {
    return refused(failure_text(id.error()));
  }
  return {};
}

// Stops at the first refused batch. Because everything runs in one transaction, the batches before
// it are rolled back too.
Expected seed_batches(Connection& db, const json& batches) {
  if (!batches.is_array()) {
    return std::unexpected("batches must be a list of records");
  }
  for (const auto& record : batches) {
    if (auto done = seed_batch(db, record); !done) {
      return done;
    }
  }
  return {};
}

// Users are loaded before batches, so a batch's `registered_by` may name a user defined in the
// same file; registrar_id looks that user up in the users table.
Expected seed_all(Connection& db, const json& seed, const std::filesystem::path& folder) {
  for (const auto& user : seed.value("users", json::array())) {
    if (auto done = seed_user(db, user); !done) return done;
  }
  if (auto done = seed_names(db, seed.value("departments", json::array()), "departments"); !done) {
    return done;
  }
  if (auto done = seed_names(db, seed.value("organizations", json::array()), "organizations");
      !done) {
    return done;
  }
  if (auto done = seed_waste_types(db, seed, folder); !done) {
    return done;
  }
  return seed_batches(db, seed.value("batches", json::array()));
}

}  // namespace

// Reads the whole file, parses it, and runs seed_all inside a write transaction. The transaction
// commits only when every step succeeded.
Expected apply_seed(Connection& db, const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::unexpected(file.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  // The `false` argument makes a parse error produce a discarded value instead of throwing; that
  // case is rejected together with a non-object top level.
  const json seed = json::parse(text.str(), nullptr, false);
  if (seed.is_discarded() || !seed.is_object()) {
    return std::unexpected(file.string() + ": not a JSON object");
  }
  // BEGIN IMMEDIATE takes the write lock at once. On any early return, `tx` is destroyed
  // uncommitted and rolls everything back.
  Transaction tx(db, Transaction::Mode::write);
  if (auto done = seed_all(db, seed, file.parent_path()); !done) {
    return std::unexpected(file.string() + ": " + done.error());
  }
  tx.commit();
  return {};
}

}  // namespace ordavin::server
