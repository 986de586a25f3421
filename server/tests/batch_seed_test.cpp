// Batches in a seed file: registered at start under the rules of POST accounting/batches, once
// however often the file is loaded; a batch that breaks those rules stops the start and leaves
// nothing of the seed behind.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "api_client.hpp"

namespace ordavin::server::testing {
namespace {

namespace fs = std::filesystem;

// The fixture seed with `batches` added, written into `folder`.
fs::path write_seed(const fs::path& folder, const json& batches) {
  std::ifstream fixture_seed(fixture("seed.json"));
  json seed = json::parse(fixture_seed);
  seed["batches"] = batches;
  const fs::path file = folder / "seed.json";
  std::ofstream(file) << seed.dump();
  return file;
}

// The fields of a batch as the registration screen sends them, with its registrar.
json seed_batch(const std::string& code, const std::string& registered_by) {
  json batch = batch_body(code, 0.75);
  batch["volume"] = 0.5;
  batch["volume_unit"] = "m3";
  batch["source_department"] = "Цех №1";
  batch["composition"] = "  стекло, ртуть  ";
  batch["registered_by"] = registered_by;
  return batch;
}

// A batch record without what differs between two registrations of the same fields.
json without_identity(json batch) {
  for (const char* key : {"id", "code", "received_at"}) {
    batch.erase(key);
  }
  return batch;
}

TEST(BatchSeed, BatchesAreRegisteredOnceAsTheApiRegistersThem) {
  TempDir dir;
  const fs::path seed = write_seed(dir.path(), json::array({
                                                   seed_batch(" S-1 ", "OPERATOR@test.local"),
                                                   seed_batch("S-2", "admin@test.local"),
                                                   seed_batch("S-1", "operator@test.local"),
                                               }));
  json first_load;
  for (int start = 0; start < 2; ++start) {
    ServerProcess server(dir.path() / "data", seed);
    Api api(server.port());
    const std::string token = api.login("operator");
    const Reply listed = api.get("accounting/batches", token);
    ASSERT_EQ(listed.status, 200) << listed.raw;
    if (start == 1) {
      EXPECT_EQ(listed.body, first_load) << "loading the seed again changes nothing";
      continue;
    }
    first_load = listed.body;
    // Newest first; the repeated code is left out, the blanks around a code trimmed.
    ASSERT_EQ(listed.body.size(), 2U) << listed.raw;
    EXPECT_EQ(listed.body[0]["code"], "S-2");
    EXPECT_EQ(listed.body[1]["code"], "S-1");

    json body = seed_batch("API-1", "");
    body.erase("registered_by");
    const Reply registered = api.post("accounting/batches", body, token);
    ASSERT_EQ(registered.status, 201) << registered.raw;
    for (const json& seeded : listed.body) {
      EXPECT_EQ(without_identity(seeded), without_identity(registered.body)) << seeded["code"];
    }
    first_load = api.get("accounting/batches", token).body;
  }
}

TEST(BatchSeed, BatchAgainstTheRulesStopsTheStartAndLeavesNothing) {
  struct Case {
    const char* what;
    json batches;
    std::string message;
  };
  // A good batch, then one with `fields` changed (a null field left out).
  const auto changed = [](const json& fields) {
    json batch = seed_batch("S-2", "operator@test.local");
    for (const auto& [key, value] : fields.items()) {
      if (value.is_null()) {
        batch.erase(key);
      } else {
        batch[key] = value;
      }
    }
    return json::array({seed_batch("S-1", "operator@test.local"), batch});
  };
  const std::vector<Case> cases = {
      {.what = "no volume",
       .batches = changed({{"volume", 0}}),
       .message = "batch S-2: Объём: должен быть больше 0"},
      {.what = "every wrong field at once",
       .batches = changed({{"hazard_class", 7}, {"volume_unit", "bbl"}}),
       .message =
           "batch S-2: Класс опасности: допустимы значения от 1 до 5; Единица объёма: допустимы t, "
           "kg, m3, l"},
      {.what = "tons that do not match the volume",
       .batches = changed({{"volume_tons", 0.5}}),
       .message = "batch S-2: Объём в тоннах: не соответствует объёму и единице (ожидается 0.750)"},
      {.what = "unknown organization",
       .batches = changed({{"organization_id", 999}}),
       .message = "batch S-2: organization_id: организация не найдена"},
      {.what = "registrar without the right",
       .batches = changed({{"registered_by", "chief@test.local"}}),
       .message = "batch S-2: registered_by chief@test.local: this user may not register batches"},
      {.what = "unknown registrar",
       .batches = changed({{"registered_by", "nobody@test.local"}}),
       .message = "batch S-2: registered_by nobody@test.local: no such user"},
      {.what = "no registrar",
       .batches = changed({{"registered_by", nullptr}}),
       .message = "batch S-2: registered_by must be the e-mail of the user who registers it"},
      {.what = "not a list",
       .batches = json::object(),
       .message = "batches must be a list of records"},
  };
  TempDir dir;
  for (const Case& refused : cases) {
    const fs::path seed = write_seed(dir.path(), refused.batches);
    try {
      ServerProcess server(dir.path() / "data", seed);
      ADD_FAILURE() << refused.what << ": the server started";
    } catch (const std::runtime_error& failure) {
      EXPECT_NE(std::string(failure.what()).find(refused.message), std::string::npos)
          << refused.what << ": " << failure.what();
    }
  }
  // None of the batches that came before a refused one was kept.
  ServerProcess server(dir.path() / "data");
  Api api(server.port());
  const Reply listed = api.get("accounting/batches", api.login("chief"));
  ASSERT_EQ(listed.status, 200) << listed.raw;
  EXPECT_EQ(listed.body, json::array());
}

}  // namespace
}  // namespace ordavin::server::testing
