/*
 * Wraps the SQLite C API. A Connection opens the file in WAL mode and caches prepared statements
 * by their SQL text. `query` hands out a Statement that borrows a cached handle, binds parameters
 * by position, steps and reads columns, then resets the handle when it is destroyed. Failures
 * become DatabaseError. Transaction brackets work with BEGIN and ROLLBACK unless committed.
 * ConnectionPool lends out connections and takes each one back when its Lease is destroyed.
 */
#include "sqlite_db.hpp"

namespace ordavin::server {

namespace {

// Prefers the connection's own message, which names the exact cause; with no handle it falls back
// to the generic text for `rc`. `doing` tells which phase failed.
[[noreturn]] void fail(sqlite3* db, int rc, std::string_view doing) {
  std::string text(doing);
  text += ": ";
  text += db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw DatabaseError(rc, text);
}

// How long a writer waits for another writer's transaction before giving up.
constexpr int busy_timeout_ms = 15000;

}  // namespace

// The handle belongs to the connection's cache, so it is reset and unbound rather than finalized.
// A moved-from Statement holds null and does nothing.
Statement::~Statement() {
  if (m_stmt != nullptr) {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }
}

void Statement::check(int rc) const {
  if (rc != SQLITE_OK) fail(sqlite3_db_handle(m_stmt), rc, "bind");
}

void Statement::bind_one(int index, std::int64_t value) {
  check(sqlite3_bind_int64(m_stmt, index, value));
}
void Statement::bind_one(int index, double value) {
  check(sqlite3_bind_double(m_stmt, index, value));
}
void Statement::bind_one(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view may point into a temporary
  // string.
  check(sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
}
void Statement::bind_one(int index, std::nullptr_t) {
  check(sqlite3_bind_null(m_stmt, index));
}

// Any result other than a row or done (for example SQLITE_BUSY after the busy timeout, or a
// constraint violation) throws.
bool Statement::step() {
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(sqlite3_db_handle(m_stmt), rc, "step");
}

// Steps until done; any rows produced are discarded.
void Statement::run() {
  while (step()) {
  }
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(m_stmt, column);
}
double Statement::real(int column) const {
  return sqlite3_column_double(m_stmt, column);
}
// A NULL column gives an empty string. The length comes from sqlite3_column_bytes, called after
// the text, so embedded zero bytes are kept.
std::string Statement::text(int column) const {
  const auto* data = sqlite3_column_text(m_stmt, column);
  if (data == nullptr) return {};
  return {reinterpret_cast<const char*>(data),
          static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))};
}
// Lets callers tell a NULL apart from 0 or "", which integer() and text() would return for it.
std::optional<std::int64_t> Statement::optional_integer(int column) const {
  if (is_null(column)) return std::nullopt;
  return integer(column);
}
std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

// NOMUTEX drops SQLite's own locking on this connection, so it must be used by one thread at a
// time. The handle is closed even on a failed open, because SQLite may allocate one anyway.
Connection::Connection(const std::string& path) {
  const int rc =
      sqlite3_open_v2(path.c_str(), &m_db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = "open " + path + ": " + sqlite3_errstr(rc);
    sqlite3_close(m_db);
    throw DatabaseError(rc, text);
  }
  sqlite3_busy_timeout(m_db, busy_timeout_ms);
  // synchronous=FULL: a confirmed write survives a power cut, not only a killed process.
  exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
}

Connection::~Connection() {
  // Statements are finalized before close, since SQLite will not fully close a connection with
  // unfinalized statements.
  for (auto& [sql, stmt] : m_cache) sqlite3_finalize(stmt);
  sqlite3_close(m_db);
}

void Connection::exec(const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw DatabaseError(rc, "exec: " + text);
  }
}

// The cache key is the exact SQL text, so the same query with different whitespace is prepared
// separately. A failed prepare throws and caches nothing.
Statement Connection::query(const std::string& sql) {
  auto found = m_cache.find(sql);
  if (found != m_cache.end()) return Statement(found->second);
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) fail(m_db, rc, "prepare");
  m_cache.emplace(sql, stmt);
  return Statement(stmt);
}

std::int64_t Connection::last_insert_id() const {
  return sqlite3_last_insert_rowid(m_db);
}
int Connection::changes() const {
  return sqlite3_changes(m_db);
}

// A write transaction takes the write lock at BEGIN IMMEDIATE; a read uses plain BEGIN, which
// takes locks only as statements need them.
Transaction::Transaction(Connection& db, Mode mode) : m_db(db) {
  m_db.exec(mode == Mode::write ? "BEGIN IMMEDIATE" : "BEGIN");
}

// Errors are swallowed here because a destructor may run while another exception is unwinding.
Transaction::~Transaction() {
  if (!m_open) return;
  try {
    m_db.exec("ROLLBACK");
  } catch (const DatabaseError&) {  // NOLINT(bugprone-empty-catch): nothing to do, see below
    // A failed rollback leaves SQLite to roll back by itself when the connection next runs.
  }
}

// m_open is cleared only after COMMIT succeeds; if COMMIT throws, the destructor still issues
// ROLLBACK.
void Transaction::commit() {
  m_db.exec("COMMIT");
  m_open = false;
}

// Returns the connection to the idle list; a moved-from Lease holds no connection and returns
// nothing.
ConnectionPool::Lease::~Lease() {
  if (!m_conn) return;
  std::lock_guard lock(m_pool->m_mutex);
  m_pool->m_idle.push_back(std::move(m_conn));
}

// Reuses the most recently returned connection. The lock is released before a new connection is
// opened, so a slow open does not block other leases; the number of connections has no upper
// bound.
ConnectionPool::Lease ConnectionPool::lease() {
  {
    std::lock_guard lock(m_mutex);
    if (!m_idle.empty()) {
      auto conn = std::move(m_idle.back());
      m_idle.pop_back();
      return {*this, std::move(conn)};
    }
  }
  return {*this, std::make_unique<Connection>(m_path)};
}

}  // namespace ordavin::server
