/*
 * Runs its own server process on a temporary data directory, stopping and restarting it to check
 * what survives. It checks that start removes upload files that have no record and leaves the
 * directory and database accessible only to their owner. It checks that a SIGTERM restart keeps
 * batches, operations, documents and reports with their bytes, and that a hard kill during
 * concurrent writes loses no write that was answered 201. It also checks that a version 1 database
 * is upgraded on start and that a database newer than the server makes the server exit with an
 * error. listed_codes gathers the batch codes that the list endpoint returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "api_client.hpp"
#include "credentials.hpp"
#include "schema_migrations.hpp"
#include "seed_data.hpp"

namespace ordavin::server::testing {
namespace {

// Returns an empty set when the list fails, so each expected code is then reported as missing.
std::set<std::string> listed_codes(const Api& api, const std::string& token) {
  const Reply list = api.get("accounting/batches", token);
  EXPECT_EQ(list.status, 200) << list.raw;
  std::set<std::string> codes;
  for (const auto& batch : list.body) codes.insert(batch["code"].get<std::string>());
  return codes;
}

TEST(Persistence, StartSweepsFilesWithoutARecordAndKeepsTheDataPrivate) {
  TempDir dir;
  const auto data = dir.path() / "data";
  const auto files = data / "files";
  // Declared outside the block so the path outlives the first server.
  std::string download_path;
  {
    // The first server is scoped to this block, and the stray files are written after it.
    ServerProcess server(data);
    Api api(server.port());
    const std::string chief = api.login("chief");
    const json batch = api.post("accounting/batches", batch_body("S1"), api.login("operator")).body;
    const std::string documents =
        "accounting/batches/" + std::to_string(batch["id"].get<int>()) + "/documents";
    const json document =
        api.upload(documents,
                   {{.name = "document_type", .content = "act", .filename = "", .content_type = ""},
                    {.name = "file",
                     .content = "kept-bytes",
                     .filename = "act.pdf",
                     .content_type = "application/pdf"}},
                   chief)
            .body;
    ASSERT_TRUE(document.contains("id")) << document;
    // The path is kept so the same document can be fetched from the restarted server.
    download_path = documents + "/" + std::to_string(document["id"].get<int>()) + "/download";
  }
  // What a kill between storing an upload and committing its record leaves behind.
  for (const char* stray : {"00112233445566778899aabbccddeeff", ".incoming-0011223344"}) {
    // One stray looks like a stored file name, the other like an unfinished incoming file.
    std::ofstream(files / stray) << "orphan";
  }
  ServerProcess server(data);
  Api api(server.port());
  std::size_t left = 0;
  // Counts every directory entry, not only regular files, so the strays must be gone entirely.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(files)) ++left;
  EXPECT_EQ(left, 1U) << "only the recorded upload stays";
  const Reply download = api.get(download_path, api.login("chief"));
  EXPECT_EQ(download.status, 200);
  // The download body is the uploaded bytes, unchanged.
  EXPECT_EQ(download.raw, "kept-bytes");

  using std::filesystem::perms;
  const auto mode = [](const std::filesystem::path& path) {
    // perms::all masks out the set-id and sticky bits, leaving the nine permission bits.
    return std::filesystem::status(path).permissions() & perms::all;
  };
  // Directories must be 0700 and database files 0600. The -wal file shows that the database uses
  // write-ahead logging.
  EXPECT_EQ(mode(data), perms::owner_all);
  EXPECT_EQ(mode(files), perms::owner_all);
  EXPECT_EQ(mode(data / "ordavin.db"), perms::owner_read | perms::owner_write);
  EXPECT_EQ(mode(data / "ordavin.db-wal"), perms::owner_read | perms::owner_write);
}

TEST(Persistence, RestartKeepsEveryConfirmedRecord) {
  TempDir dir;
  const auto data = dir.path() / "data";
  json batch;
  json document;
  json report;
  {
    ServerProcess server(data);
    Api api(server.port());
    // A 2.0 t batch. 0.5 t is processed below, so 1.5 t must remain after the restart.
    batch = api.post("accounting/batches", batch_body("R1", 2.0), api.login("operator")).body;
    ASSERT_TRUE(batch.contains("id")) << batch;
    const std::string chief = api.login("chief");
    // The first listed organization is used for the operation.
    const std::int64_t organization = api.get("core/organizations", chief).body[0]["id"];
    ASSERT_EQ(api.post("accounting/operations",
                       json{{"batch_id", batch["id"]},
                            {"operation_type", "processing"},
                            {"quantity_tons", 0.5},
                            {"organization_id", organization},
                            {"notes", "до перезапуска"}},
                       chief)
                  .status,
              201);
    document =
        api.upload("accounting/batches/" + std::to_string(batch["id"].get<int>()) + "/documents",
                   {{.name = "document_type",
                     .content = "confirming",
                     .filename = "",
                     .content_type = ""},
                    {.name = "file",
                     .content = "scan-bytes",
                     .filename = "скан.pdf",
                     .content_type = "application/octet-stream"}},
                   chief)
            .body;
    report = api.upload("reporting/reports",
                        {{.name = "report_type",
                          .content = "batches_excel",
                          .filename = "",
                          .content_type = ""},
                         {.name = "title", .content = "Реестр", .filename = "", .content_type = ""},
                         {.name = "file",
                          .content = "xlsx-bytes",
                          .filename = "r.xlsx",
                          .content_type = "application/octet-stream"}},
                        chief)
                 .body;
    ASSERT_TRUE(document.contains("id") && report.contains("id"));
    // stop returns the exit code, which is 0 after a clean shutdown on SIGTERM.
    EXPECT_EQ(server.stop(), 0) << "SIGTERM stops the server cleanly";
  }
  ServerProcess server(data);
  Api api(server.port());
  const std::string chief = api.login("chief");
  const std::string id = std::to_string(batch["id"].get<int>());
  const Reply balance = api.get("accounting/batches/" + id + "/balance", chief);
  EXPECT_EQ(balance.body["remaining_tons"], 1.5);
  EXPECT_EQ(balance.body["processed_tons"], 0.5);
  EXPECT_EQ(api.get("accounting/operations?batch_id=" + id, chief).body.size(), 1U);
  const Reply doc = api.get("accounting/batches/" + id + "/documents/" +
                                std::to_string(document["id"].get<int>()) + "/download",
                            chief);
  EXPECT_EQ(doc.status, 200);
  EXPECT_EQ(doc.raw, "scan-bytes");
  const Reply rep =
      api.get("reporting/reports/" + std::to_string(report["id"].get<int>()) + "/download", chief);
  EXPECT_EQ(rep.raw, "xlsx-bytes");
  // The data directory is new, so the one report posted above is the only one.
  EXPECT_EQ(api.get("reporting/reports", chief).body.size(), 1U);
}

TEST(Persistence, KilledDuringWritesKeepsEveryConfirmedWrite) {
  TempDir dir;
  const auto data = dir.path() / "data";
  std::set<std::string> confirmed;
  {
    ServerProcess server(data);
    Api api(server.port());
    const std::string token = api.login("operator");
    std::mutex mutex;
    // The writers loop until this flag is cleared after the kill.
    std::atomic<bool> running = true;
    // A shared counter gives each request its own code: K0, K1 and so on.
    std::atomic<int> next = 0;
    std::vector<std::jthread> writers;
    writers.reserve(4);
    for (int w = 0; w < 4; ++w) {
      writers.emplace_back([&] {
        while (running) {
          const std::string code = "K" + std::to_string(next++);
          const Reply reply = api.post("accounting/batches", batch_body(code), token);
          // Only a 201 counts as confirmed. Requests cut off by the kill are not recorded.
          if (reply.status == 201) {
            std::lock_guard lock(mutex);
            confirmed.insert(code);
          }
        }
      });
    }
    // Kill while the writers are still sending: some requests are cut off unanswered.
    for (;;) {
      {
        std::lock_guard lock(mutex);
        // Waits for at least 40 confirmed writes, checking under the same lock the writers use.
        if (confirmed.size() >= 40) break;
      }
      std::this_thread::yield();
    }
    // The server is killed before the writers are told to stop, so some requests are still in
    // flight.
    server.kill_hard();
    running = false;
  }
  ASSERT_GE(confirmed.size(), 40U);
  ServerProcess server(data);
  Api api(server.port());
  const auto codes = listed_codes(api, api.login("chief"));
  // Codes stored without a confirmed answer may also be listed. Only the confirmed ones are
  // required.
  for (const auto& code : confirmed) EXPECT_TRUE(codes.contains(code)) << code;
}

TEST(Persistence, OlderDatabaseIsUpgradedOnStart) {
  ASSERT_TRUE(init_crypto());
  TempDir dir;
  const auto data = dir.path() / "data";
  std::filesystem::create_directories(data);
  {
    Connection db((data / "ordavin.db").string());
    // Builds the schema only up to version 1.
    migrate_schema(db, 1);
    ASSERT_TRUE(apply_seed(db, fixture("seed.json")));
    // A raw version 1 row: 1 t is stored as 1000000 grams, both received and remaining.
    db.exec(
        "INSERT INTO batches (code, name, fkko_code, hazard_class, status, volume, volume_unit, "
        "received_grams, remaining_grams, received_at, received_epoch, storage_deadline_hours) "
        "VALUES ('OLD-1', 'Старая партия', '', 4, 'accepted', 1, 't', 1000000, 1000000, "
        "'2026-01-10T10:00:00+03:00', 1768028400, 48)");
    // The start below must find the old version.
    ASSERT_EQ(schema_version(db), 1);
  }
  {
    ServerProcess server(data, std::nullopt);
    Api api(server.port());
    const std::string token = api.login("operator");
    EXPECT_TRUE(listed_codes(api, token).contains("OLD-1"));
    // Idempotent writes need the newer schema.
    const Reply created = api.post("accounting/batches", batch_body("NEW-1"), token, "k1");
    EXPECT_EQ(created.status, 201) << created.raw;
    // Replayed as 201 instead of getting 409 for the repeated code.
    EXPECT_EQ(api.post("accounting/batches", batch_body("NEW-1"), token, "k1").status, 201);
  }
  Connection db((data / "ordavin.db").string());
  // After the server has run, the file is at the latest version.
  EXPECT_EQ(schema_version(db), latest_schema_version());
}

TEST(Persistence, DatabaseNewerThanTheServerIsRefused) {
  TempDir dir;
  const auto data = dir.path() / "data";
  std::filesystem::create_directories(data);
  {
    Connection db((data / "ordavin.db").string());
    // user_version holds the schema version. One above the latest stands for a database written by
    // a newer server.
    db.exec("PRAGMA user_version = " + std::to_string(latest_schema_version() + 1));
  }
  // Port 0 lets the system choose a free port. The server must exit nonzero and say why on stderr.
  const auto result = run_server_binary({"--listen", "127.0.0.1:0", "--data", data.string()});
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.err.find("newer than this server knows"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace ordavin::server::testing
