/*
 * Serves read-only reference lists: departments and organizations as id and name pairs sorted by
 * name, and waste types one page at a time together with their total count.
 */
#include "routes.hpp"

namespace ordavin::server {

namespace {

Outcome named_list(Call& call, const std::string& table) {
  return call.read([&]() -> Outcome {
    // table is concatenated into the SQL text; the registered routes pass only literal table
    // names.
    auto rows = call.db.query("SELECT id, name FROM " + table + " ORDER BY name, id");
    json list = json::array();
    while (rows.step()) list.push_back(json{{"id", rows.integer(0)}, {"name", rows.text(1)}});
    return Answer{200, std::move(list)};
  });
}

Outcome waste_types(Call& call) {
  FieldErrors errors;
  // page defaults to 1 and page_size to 500; values outside 1 to 1,000,000 and 1 to 1000 are field
  // errors.
  const std::int64_t page =
      query_integer(call.request, "page", errors, {.low = 1, .high = 1'000'000}).value_or(1);
  const std::int64_t page_size =
      query_integer(call.request, "page_size", errors, {.low = 1, .high = 1000}).value_or(500);
  if (!errors.empty()) return std::unexpected(errors.failure());
  return call.read([&]() -> Outcome {
    json items = json::array();
    auto rows = call.db.query(
        "SELECT id, code, name, fkko_code, hazard_class, aggregate_state, registration_allowed "
        "FROM waste_types ORDER BY id LIMIT ? OFFSET ?");
    // Example: page 3 with page_size 100 skips 200 rows and starts from the 201st waste type in id
    // order.
    rows.bind(page_size, (page - 1) * page_size);
    while (rows.step()) {
      items.push_back(json{
          {"id", rows.integer(0)},
          {"code", rows.text(1)},
          {"name", rows.text(2)},
          {"fkko_code", rows.text(3)},
          {"hazard_class", or_null(rows.optional_integer(4))},
          {"aggregate_state", or_null(rows.optional_text(5))},
          {"registration_allowed", rows.integer(6) != 0},
      });
    }
    // total counts every waste type, not just the rows of this page.
    auto count = call.db.query("SELECT COUNT(*) FROM waste_types");
    count.step();
    return Answer{200, json{{"items", items},
                            {"total", count.integer(0)},
                            {"page", page},
                            {"page_size", page_size}}};
  });
}

}  // namespace

void add_reference_routes(Router& router) {
  router.get("core/departments", Right::read,
             [](Call& call) { return named_list(call, "departments"); });
  router.get("core/organizations", Right::read,
             [](Call& call) { return named_list(call, "organizations"); });
  router.get("core/waste-types", Right::read, waste_types);
}

}  // namespace ordavin::server
