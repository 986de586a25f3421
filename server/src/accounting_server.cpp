/*
 * Opens and checks one data folder, then builds the accounting service on it: a connection pool, a
 * file store, the shared context and the router that holds every route. `open` limits the folder
 * to its owner, checks it is writable, migrates the schema, limits the database files to their
 * owner and deletes stored files that no record names. Only then does `configure` register the
 * routes and build the HTTP server, whose handlers pass each request to the router. `bind`, `run`
 * and `stop` forward to that HTTP server, so they work only on a server that `open` returned.
 */
#include "accounting_server.hpp"

#include <iostream>
#include <set>

#include "routes.hpp"
#include "schema_migrations.hpp"
#include "seed_data.hpp"

namespace ordavin::server {

namespace {

// Creates the folder and any missing parents, then replaces its permission bits with owner-only
// access. A path that exists as something other than a folder is refused. Creating and removing a
// probe file shows the folder really accepts new files. A probe that cannot be removed does not
// fail the check.
std::expected<void, std::string> check_writable(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // Only the server's user may read the data: it holds password hashes and uploaded files.
  if (!error) {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  }
  if (error) return std::unexpected(dir.string() + ": " + error.message());
  if (!std::filesystem::is_directory(dir, error)) {
    return std::unexpected(dir.string() + ": not a folder");
  }
  // The permission bits alone do not prove that writes succeed, for example on a read-only mount.
  // Opening this file for writing does.
  const auto probe = dir / ".write-check";
  {
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (file == nullptr) return std::unexpected(dir.string() + ": not writable");
    std::fclose(file);
  }
  std::filesystem::remove(probe, error);
  return {};
}

// The database and its journal files, readable by the server's user only, also when an older server
// created them.
void restrict_database_files(const std::filesystem::path& database) {
  // The empty suffix is the database file itself; the other two are the SQLite WAL journal files.
  // Errors are ignored, so a journal file that does not exist yet is simply skipped.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ignored;
    std::filesystem::permissions(
        database.string() + suffix,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ignored);
  }
}

// Removes stored files that no record names: uploads whose transaction never committed because the
// server stopped between writing the file and committing its record.
void sweep_unrecorded_files(Connection& db, const FileStore& files) {
  std::set<std::string> kept;
  // UNION merges both tables into one set of distinct names. A file named by either a batch
  // document or a report is kept.
  auto rows =
      db.query("SELECT stored_name FROM batch_documents UNION SELECT stored_name FROM reports");
  while (rows.step()) kept.insert(rows.text(0));
  // The store removes every file not in `kept` and returns how many it removed. Only a nonzero
  // count is logged.
  if (const std::size_t removed = files.sweep(kept); removed > 0) {
    std::cerr << "ordavin-server: removed " << removed << " stored files without a record\n";
  }
}

}  // namespace

// Members are built in the order the header declares them. `m_files` needs `m_data_dir`, the
// context refers to `m_pool` and `m_files`, and the router takes the context, so reordering those
// declarations would use members that are not yet built.
AccountingServer::AccountingServer(std::filesystem::path data_dir, std::string database_path)
    : m_data_dir(std::move(data_dir)),
      m_pool(std::move(database_path)),
      m_files(m_data_dir / "files"),
      m_context{m_pool, m_files},
      m_router(m_context) {}

std::expected<std::unique_ptr<AccountingServer>, std::string> AccountingServer::open(
    const std::filesystem::path& data_dir) {
  if (auto writable = check_writable(data_dir); !writable) {
    return std::unexpected(writable.error());
  }
  std::unique_ptr<AccountingServer> server(
      new AccountingServer(data_dir, (data_dir / "ordavin.db").string()));
  // The file store is opened before the sweep below, which lists and deletes its files.
  if (auto files = server->m_files.open(); !files) return std::unexpected(files.error());
  try {
    // One leased connection serves the migration, the permission change and the sweep. Restricting
    // after migration also covers the files that opening and migrating created.
    auto db = server->m_pool.lease();
    migrate_schema(*db);
    restrict_database_files(data_dir / "ordavin.db");
    sweep_unrecorded_files(*db, server->m_files);
  } catch (const DatabaseError& error) {
    // Only DatabaseError becomes an error result here; any other exception leaves `open`.
    return std::unexpected(error.what());
  }
  // Routes and the HTTP server are set up only once storage and schema are ready.
  server->configure();
  return server;
}

std::expected<void, std::string> AccountingServer::seed(const std::filesystem::path& seed_file) {
  try {
    auto db = m_pool.lease();
    // Errors that apply_seed returns pass through unchanged. A database exception is reported with
    // the seed file's path in front.
    return apply_seed(*db, seed_file);
  } catch (const DatabaseError& error) {
    return std::unexpected(seed_file.string() + ": " + error.what());
  }
}

void AccountingServer::configure() {
  add_auth_routes(m_router);
  add_reference_routes(m_router);
  add_batch_routes(m_router);
  add_classification_routes(m_router);
  add_operation_routes(m_router);
  add_document_routes(m_router);
  add_reporting_routes(m_router);
  // Each of the three steps captures `this` and forwards to the one router, so every connection
  // the HTTP server accepts is admitted, handled or refused by the same routes.
  HttpHandlers handlers{
      .admit = [this](HttpRequest& request) { return m_router.admit(request); },
      .handle = [this](const HttpRequest& request,
                       std::string body) { return m_router.handle(request, std::move(body)); },
      .refuse = [this](int status,
                       const HttpRequest& request) { return m_router.refuse(status, request); },
  };
  m_http = std::make_unique<HttpServer>(std::move(handlers), HttpLimits{});
}

// `m_http` is set only by `configure`, which `open` runs before it returns a server.
std::expected<int, std::string> AccountingServer::bind(const std::string& host, int port) {
  return m_http->bind(host, port);
}

void AccountingServer::run() {
  m_http->run();
}

void AccountingServer::stop() {
  m_http->stop();
}

}  // namespace ordavin::server
