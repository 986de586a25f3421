#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "file_store.hpp"
#include "http_server.hpp"
#include "router.hpp"
#include "sqlite_db.hpp"

namespace ordavin::server {

// The accounting service over one data folder: the database `ordavin.db` (WAL mode) and the
// uploaded files under `files/`.
class AccountingServer {
 public:
  // Opens or creates the data folder and brings the database schema up to date.
  static std::expected<std::unique_ptr<AccountingServer>, std::string> open(
      const std::filesystem::path& data_dir);

  AccountingServer(const AccountingServer&) = delete;
  AccountingServer& operator=(const AccountingServer&) = delete;

  std::expected<void, std::string> seed(const std::filesystem::path& seed_file);

  // Binds the listening socket; port 0 picks a free one. Returns the bound port.
  std::expected<int, std::string> bind(const std::string& host, int port);
  // Serves until stop() is called.
  void run();
  void stop();

 private:
  AccountingServer(std::filesystem::path data_dir, std::string database_path);
  void configure();

  std::filesystem::path m_data_dir;
  ConnectionPool m_pool;
  FileStore m_files;
  ServerContext m_context;
  Router m_router;
  // Last, so that it stops serving before the routes and storage it calls go away.
  std::unique_ptr<HttpServer> m_http;
};

}  // namespace ordavin::server
