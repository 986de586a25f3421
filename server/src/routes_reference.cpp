#include <charconv>

#include "routes.hpp"

namespace ordavin::server {

namespace {

Outcome named_list(Call& call, const std::string& table) {
  return call.read([&]() -> Outcome {
    auto rows = call.db.query("SELECT id, name FROM " + table + " ORDER BY name, id");
    json list = json::array();
    while (rows.step()) list.push_back(json{{"id", rows.integer(0)}, {"name", rows.text(1)}});
    return Answer{200, std::move(list)};
  });
}

// A whole number query parameter between `low` and `high`, or `fallback` when absent.
std::optional<std::int64_t> query_number(const httplib::Request& request, const std::string& key,
                                         std::int64_t fallback, std::int64_t low, std::int64_t high,
                                         FieldErrors& errors) {
  if (!request.has_param(key)) return fallback;
  const std::string text = request.get_param_value(key);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    errors.add(
        key,
        key + ": ожидается целое число от " + std::to_string(low) + " до " + std::to_string(high),
        "int_range");
    return std::nullopt;
  }
  return value;
}

Outcome waste_types(Call& call) {
  FieldErrors errors;
  const auto page = query_number(call.request, "page", 1, 1, 1'000'000, errors);
  const auto page_size = query_number(call.request, "page_size", 500, 1, 1000, errors);
  if (!errors.empty()) return std::unexpected(errors.failure());
  return call.read([&]() -> Outcome {
    json items = json::array();
    auto rows = call.db.query(
        "SELECT id, code, name, fkko_code, hazard_class, aggregate_state, registration_allowed "
        "FROM waste_types ORDER BY id LIMIT ? OFFSET ?");
    rows.bind(*page_size, (*page - 1) * *page_size);
    while (rows.step()) {
      items.push_back(json{
          {"id", rows.integer(0)},
          {"code", rows.text(1)},
          {"name", rows.text(2)},
          {"fkko_code", rows.text(3)},
          {"hazard_class", rows.is_null(4) ? json(nullptr) : json(rows.integer(4))},
          {"aggregate_state", rows.is_null(5) ? json(nullptr) : json(rows.text(5))},
          {"registration_allowed", rows.integer(6) != 0},
      });
    }
    auto count = call.db.query("SELECT COUNT(*) FROM waste_types");
    count.step();
    return Answer{200, json{{"items", items},
                            {"total", count.integer(0)},
                            {"page", *page},
                            {"page_size", *page_size}}};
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
