/*
 * Tests the server's reference-list endpoints through the HTTP client: departments, organizations
 * and the paged waste-type list, plus the 422 refusal of bad paging parameters. The fixture tests
 * share one suite server and get a token per role from it. The catalog and demo-seed tests instead
 * start their own ServerProcess twice over the same temporary data directory, so the second start
 * loads the seed into existing data and must add no rows. A standalone test checks how
 * printed_fkko_code groups the digits of a code.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "api_client.hpp"
#include "catalog_file.hpp"
#include "support/demo_users.hpp"

namespace ordavin::server::testing {
namespace {

// Has no members of its own; tests reach the shared server and tokens through the inherited
// `suite`.
class ReferenceLists : public ServerSuiteTest {};

// Keeps each entry's "name" in reply order, so one assertion checks both the contents and the
// order of a list.
std::vector<std::string> names(const json& list) {
  std::vector<std::string> out;
  for (const auto& entry : list) out.push_back(entry["name"]);
  return out;
}

// The expected lists are the seed fixture's entries, in the order the endpoint returns them.
TEST_F(ReferenceLists, DepartmentsAndOrganizationsComeFromTheSeed) {
  const std::string token = suite->token("operator");
  const Reply departments = suite->api.get("core/departments", token);
  ASSERT_EQ(departments.status, 200);
  EXPECT_EQ(names(departments.body), (std::vector<std::string>{"Склад ГСМ", "Цех №1"}));
  const Reply organizations = suite->api.get("core/organizations", token);
  EXPECT_EQ(names(organizations.body),
            (std::vector<std::string>{"АО «Полигон»", "ООО «Переработка»"}));
  EXPECT_TRUE(organizations.body[0]["id"].is_number_integer());
}

// With total 5 and page_size 2, pages 1 to 3 hold 2, 2 and 1 items. Page 4 is past the end: it
// yields an empty items list while total stays 5. The empty query returns all five, so the default
// page size is at least five.
TEST_F(ReferenceLists, WasteTypesArePaged) {
  const std::string token = suite->token("ecologist");
  const struct {
    std::string query;
    std::vector<std::string> codes;
  } cases[] = {
      {.query = "?page=1&page_size=2", .codes = {"FKKO-40211001624", "FKKO-47110101521"}},
      {.query = "?page=3&page_size=2", .codes = {"WT-CHEM"}},
      {.query = "?page=4&page_size=2", .codes = {}},
      {.query = "",
       .codes = {"FKKO-40211001624", "FKKO-47110101521", "WT-SLUDGE", "WT-OIL", "WT-CHEM"}},
  };
  for (const auto& c : cases) {
    const Reply reply = suite->api.get("core/waste-types" + c.query, token);
    // Each case's failures carry its query, so the failing case is named in the output.
    ASSERT_EQ(reply.status, 200) << c.query;
    EXPECT_EQ(reply.body["total"], 5) << c.query;
    std::vector<std::string> codes;
    for (const auto& item : reply.body["items"]) codes.push_back(item["code"]);
    EXPECT_EQ(codes, c.codes) << c.query;
  }
  // page_size=1 keeps only the first item, whose fields show the record's shape: the printed code
  // with its digit groups, an integer class, a boolean flag and an integer id.
  const json first = suite->api.get("core/waste-types?page_size=1", token).body["items"][0];
  EXPECT_EQ(first["fkko_code"], "4 02 110 01 62 4");
  EXPECT_EQ(first["hazard_class"], 4);
  EXPECT_EQ(first["registration_allowed"], true);
  EXPECT_TRUE(first["id"].is_number_integer());
}

// A zero page, a zero size, an oversized page and a non-numeric page are all refused with 422, not
// clamped to a valid value.
TEST_F(ReferenceLists, BadPagingIsRefused) {
  for (const char* query : {"?page=0", "?page_size=0", "?page_size=5000", "?page=two"}) {
    const Reply reply =
        suite->api.get(std::string("core/waste-types") + query, suite->token("admin"));
    EXPECT_EQ(reply.status, 422) << query;
  }
}

// The eleven digits after "FKKO-" split 1-2-3-2-2-1, so 11101011495 becomes "1 11 010 11 49 5".
// Ten digits, or a code without that prefix, yield an empty string.
TEST(PrintedFkkoCode, GroupsTheElevenDigits) {
  EXPECT_EQ(printed_fkko_code("FKKO-11101011495"), "1 11 010 11 49 5");
  EXPECT_EQ(printed_fkko_code("FKKO-1110101149"), "");
  EXPECT_EQ(printed_fkko_code("WT-OIL"), "");
}

// Writes the catalog compressed, as the seed's waste_type_catalogs entry expects. gzwrite returns
// the number of uncompressed bytes it took, which must equal the text size.
void write_gzip(const std::filesystem::path& path, const std::string& text) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())),
            static_cast<int>(text.size()));
  gzclose(file);
}

// Of the three catalog entries, the one with a null hazard_class is not registered. That leaves
// two catalog types plus WT-OIL from waste_types, for a total of 3, with catalog entries listed
// first. The second entry's printed code is derived from its code; the third supplies its own.
TEST(CatalogSeed, RegistrableCatalogEntriesBecomeWasteTypes) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "catalog");
  write_gzip(
      dir.path() / "catalog" / "fkko.json.gz",
      R"([{"code":"FKKO-10000000000","name":"Группа","hazard_class":null},)"
      R"({"code":"FKKO-11101011495","name":"Отход А","hazard_class":5,"aggregate_state":"Твёрдое"},)"
      R"({"code":"FKKO-11101021493","name":"Отход Б","fkko_code":"1 11 010 21 49 3","hazard_class":3}])");
  std::ofstream(dir.path() / "seed.json") << R"({
    "users": [{"email": "admin@test.local", "password": "admin-test-pass", "full_name": "А", "role": "admin"}],
    "waste_type_catalogs": ["catalog/fkko.json.gz"],
    "waste_types": [{"code": "WT-OIL", "name": "Масла", "hazard_class": 3}]
  })";
  // The second start reuses the data directory, so a repeated seed load must keep the total at 3.
  for (int start = 0; start < 2; ++start) {
    ServerProcess server(dir.path() / "data", dir.path() / "seed.json");
    Api api(server.port());
    const Reply reply = api.get("core/waste-types", api.login("admin"));
    ASSERT_EQ(reply.status, 200) << reply.raw;
    EXPECT_EQ(reply.body["total"], 3)
        << "start " << start << ": loading the seed again adds nothing";
    const json& items = reply.body["items"];
    EXPECT_EQ(items[0]["code"], "FKKO-11101011495");
    EXPECT_EQ(items[0]["fkko_code"], "1 11 010 11 49 5");
    EXPECT_EQ(items[0]["aggregate_state"], "Твёрдое");
    EXPECT_EQ(items[1]["fkko_code"], "1 11 010 21 49 3");
    EXPECT_EQ(items[2]["code"], "WT-OIL");
  }
}

// Every demo user must log in with its password and report its role, and the roles gathered over
// both starts must be exactly the four listed at the end.
TEST(DemoSeed, LoadsWithAUserPerRoleAndTheServiceWasteTypes) {
  TempDir dir;
  std::set<std::string> roles;
  // Keeps the first start's total so the second start can compare against it; -1 until the first
  // start sets it.
  std::int64_t total = -1;
  for (int start = 0; start < 2; ++start) {
    ServerProcess server(dir.path() / "data", ordavin::testing::demo_seed_file());
    Api api(server.port());
    std::string token;
    for (const auto& user : ordavin::testing::demo_users()) {
      const Reply login =
          api.post("auth/login", json{{"email", user.email}, {"password", user.password}});
      ASSERT_EQ(login.status, 200) << user.email;
      EXPECT_EQ(login.body["role"], user.role);
      roles.insert(user.role);
      // The last user's token is kept for the listing calls that follow.
      token = login.body["access_token"];
    }
    const Reply types = api.get("core/waste-types?page_size=1000", token);
    ASSERT_EQ(types.status, 200);
    if (start == 1) {
      EXPECT_EQ(types.body["total"], total) << "seeding twice adds nothing";
    }
    total = types.body["total"];
    std::set<std::string> codes;
    std::int64_t page = 1;
    // Fetches pages of 1000 until one comes back empty, collecting codes into a set. A set size
    // equal to total then shows that no code repeats across pages and none is missing.
    for (json items = types.body["items"]; !items.empty();
         items = api.get("core/waste-types?page_size=1000&page=" + std::to_string(++page), token)
                     .body["items"]) {
      for (const auto& item : items) codes.insert(item["code"].get<std::string>());
    }
    // The service waste types must be present alongside the catalog ones.
    for (const char* service : {"WT-SLUDGE", "WT-OIL", "WT-CHEM"}) {
      EXPECT_TRUE(codes.contains(service)) << service;
    }
    EXPECT_EQ(static_cast<std::int64_t>(codes.size()), total);
    EXPECT_FALSE(api.get("core/departments", token).body.empty());
    EXPECT_FALSE(api.get("core/organizations", token).body.empty());
  }
  EXPECT_EQ(roles, (std::set<std::string>{"operator", "chief", "ecologist", "admin"}));
}

}  // namespace
}  // namespace ordavin::server::testing
