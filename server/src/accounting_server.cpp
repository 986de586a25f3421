#include "accounting_server.hpp"

#include <iostream>
#include <set>

#include "request_log.hpp"
#include "routes.hpp"
#include "schema_migrations.hpp"
#include "seed_data.hpp"
#include "upload_form.hpp"

namespace ordavin::server {

namespace {

// Worker threads: enough for every connection a desktop fleet of a pilot keeps open.
constexpr std::size_t kWorkerThreads = 32;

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
  auto rows =
      db.query("SELECT stored_name FROM batch_documents UNION SELECT stored_name FROM reports");
  while (rows.step()) kept.insert(rows.text(0));
  if (const std::size_t removed = files.sweep(kept); removed > 0) {
    std::cerr << "ordavin-server: removed " << removed << " stored files without a record\n";
  }
}

}  // namespace

AccountingServer::AccountingServer(std::filesystem::path data_dir, std::string database_path)
    : m_data_dir(std::move(data_dir)),
      m_pool(std::move(database_path)),
      m_files(m_data_dir / "files"),
      m_context{m_pool, m_files},
      m_router(m_http, m_context) {}

std::expected<std::unique_ptr<AccountingServer>, std::string> AccountingServer::open(
    const std::filesystem::path& data_dir) {
  if (auto writable = check_writable(data_dir); !writable) {
    return std::unexpected(writable.error());
  }
  std::unique_ptr<AccountingServer> server(
      new AccountingServer(data_dir, (data_dir / "ordavin.db").string()));
  if (auto files = server->m_files.open(); !files) return std::unexpected(files.error());
  try {
    auto db = server->m_pool.lease();
    migrate_schema(*db);
    restrict_database_files(data_dir / "ordavin.db");
    sweep_unrecorded_files(*db, server->m_files);
  } catch (const DatabaseError& error) {
    return std::unexpected(error.what());
  }
  server->configure();
  return server;
}

std::expected<void, std::string> AccountingServer::seed(const std::filesystem::path& seed_file) {
  try {
    auto db = m_pool.lease();
    return apply_seed(*db, seed_file);
  } catch (const DatabaseError& error) {
    return std::unexpected(seed_file.string() + ": " + error.what());
  }
}

void AccountingServer::configure() {
  m_http.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  // The router reads each route's body within the route's own limit; the library's bound is the
  // largest of them, and the pre-routing check keeps bodies of other methods to the JSON limit.
  m_http.set_payload_max_length(kMaxUploadBodyBytes);
  // Headers and body go out in separate writes; without TCP_NODELAY the second waits for the
  // client's delayed acknowledgement (about 40 ms) on every kept-alive request.
  m_http.set_tcp_nodelay(true);
  install_request_log(m_http);
  m_http.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
    note_request_start();
    const bool refused =
        refuse_large_headers(request, response) || refuse_unexpected_body(request, response);
    return refused ? httplib::Server::HandlerResponse::Handled
                   : httplib::Server::HandlerResponse::Unhandled;
  });
  // Errors that httplib produces itself (unknown path, oversized body) get the same JSON body
  // as the handlers' own.
  m_http.set_error_handler(httplib::Server::HandlerWithResponse(
      [this](const httplib::Request& request, httplib::Response& response) {
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (response.status == 404) {
          refuse_unrouted(m_router, request, response);
        } else {
          send_outcome(fail(response.status, response.status == 413 ? "Тело запроса слишком большое"
                                                                    : "Ошибка запроса"),
                       response);
        }
        return httplib::Server::HandlerResponse::Handled;
      }));
  add_auth_routes(m_router);
  add_reference_routes(m_router);
  add_batch_routes(m_router);
  add_classification_routes(m_router);
  add_operation_routes(m_router);
  add_document_routes(m_router);
  add_reporting_routes(m_router);
  m_router.refuse_the_rest();
}

std::expected<int, std::string> AccountingServer::bind(const std::string& host, int port) {
  if (port == 0) {
    const int bound = m_http.bind_to_any_port(host);
    if (bound <= 0) return std::unexpected("cannot listen on " + host + ":0");
    return bound;
  }
  if (!m_http.bind_to_port(host, port)) {
    return std::unexpected("cannot listen on " + host + ":" + std::to_string(port) +
                           " (address in use or not available)");
  }
  return port;
}

void AccountingServer::run() {
  m_http.listen_after_bind();
}

void AccountingServer::stop() {
  m_http.stop();
}

}  // namespace ordavin::server
