/*
 * Serves the batch register: creating a batch, listing batches under a filter, and the gram
 * balance of one batch. Creation parses and validates the JSON body before opening a write
 * transaction, then inserts the batch and reloads it for the 201 answer. Listing turns query
 * parameters into a filter and takes that filter's JSON text from the shared batch_lists,
 * rendering it only when none is kept. Rendering reads documents and batches in one read
 * transaction and joins them in memory by batch id.
 */
#include <map>

#include "batch_intake.hpp"
#include "batch_records.hpp"
#include "routes.hpp"
#include "tons.hpp"

namespace ordavin::server {

namespace {

Outcome insert_batch(Call& call, const NewBatch& batch) {
  auto id = insert_new_batch(call.db, batch, call.signed_in_user().id);
  if (!id) {
    return std::unexpected(id.error());
  }
  // Reloaded in the same transaction so the answer shows the batch exactly as stored.
  auto created = load_batch(call.db, *id);
  if (!created) return fail(404, "Партия не найдена");
  return Answer{201, *created};
}

Outcome create_batch(Call& call) {
  auto object = parse_object_body(call.body.text);
  if (!object) {
    return std::unexpected(object.error());
  }
  auto batch = read_new_batch(*object);
  if (!batch) {
    return std::unexpected(batch.error());
  }
  // Parsing and validation run before the transaction, so a rejected body never opens one.
  return call.write([&] { return insert_batch(call, *batch); }).outcome;
}

struct BatchFilter {
  std::optional<std::string> status;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  std::optional<std::string> source_department;
};

std::expected<BatchFilter, Failure> read_filter(const HttpRequest& request) {
  FieldErrors errors;
  // A parameter that is missing, empty or only whitespace counts as absent, e.g. "?status=  " sets
  // no status filter.
  auto param = [&](const std::string& key) -> std::optional<std::string> {
    if (!request.has_param(key)) return std::nullopt;
    std::string value = trim(request.get_param_value(key));
    if (value.empty()) return std::nullopt;
    return value;
  };
  BatchFilter filter{.status = param("status"),
                     .date_from = param("date_from"),
                     .date_to = param("date_to"),
                     .source_department = param("source_department")};
  // Only the two dates are checked; status and department go to SQL as given.
  check_date(errors, "date_from", filter.date_from);
  check_date(errors, "date_to", filter.date_to);
  if (!errors.empty()) return std::unexpected(errors.failure());
  return filter;
}

// The filter as SQL over batches `b`: every condition is bound, none is spliced in.
const std::string filter_where =
    "(?1 IS NULL OR lower(b.status) = lower(?1)) AND (?2 IS NULL OR substr(b.received_at, 1, "
    "10) >= ?2) AND (?3 IS NULL OR substr(b.received_at, 1, 10) <= ?3) AND (?4 IS NULL OR "
    "b.source_department = ?4)";

// The filter as the key of its kept rendering.
std::string filter_key(const BatchFilter& filter) {
  // Absent fields become null, e.g. a status-only filter "new" gives the key
  // ["new",null,null,null].
  return json_text(json::array({or_null(filter.status), or_null(filter.date_from),
                                or_null(filter.date_to), or_null(filter.source_department)}));
}

// The list as JSON text, read in one read transaction so that it shows one consistent state.
std::string render_batches(Connection& db, const BatchFilter& filter) {
  // Both queries below run in this one transaction, so every listed document belongs to a listed
  // batch.
  Transaction tx(db, Transaction::Mode::read);
  std::map<std::int64_t, std::vector<DocumentRecord>> documents;
  {
    // Collects each filtered batch's documents in ascending document id, keyed by batch id.
    auto docs = db.query("SELECT d.batch_id, " + document_columns +
                         " FROM batch_documents d JOIN batches b ON b.id = d.batch_id WHERE " +
                         filter_where + " ORDER BY d.id");
    // The four values fill ?1 to ?4 of filter_where, in this order in both queries.
    docs.bind(filter.status, filter.date_from, filter.date_to, filter.source_department);
    while (docs.step()) documents[docs.integer(0)].push_back(read_document(docs, 1));
  }
  // Shared empty list for batches without documents; being static, the reference stays valid.
  static const std::vector<DocumentRecord> no_documents;
  JsonWriter out;
  {
    // Newest batches first.
    auto rows = db.query("SELECT " + batch_columns + " FROM batches b WHERE " + filter_where +
                         " ORDER BY b.id DESC");
    rows.bind(filter.status, filter.date_from, filter.date_to, filter.source_department);
    out.begin_array();
    while (rows.step()) {
      // Column 0 of each batch row is used as the batch id to find its documents.
      const auto found = documents.find(rows.integer(0));
      write_batch(out, rows, found == documents.end() ? no_documents : found->second);
    }
    out.end_array();
  }
  tx.commit();
  return out.take();
}

// The list is rendered once per filter and kept until the next write, so that many readers
// of a long list cost one rendering (and one compression) between writes.
Outcome list_batches(Call& call) {
  auto filter = read_filter(call.request);
  if (!filter) return std::unexpected(filter.error());
  // render_batches opens its own read transaction, so this handler does not use call.read.
  return Answer{200, call.context.batch_lists.get(
                         filter_key(*filter), [&] { return render_batches(call.db, *filter); })};
}

Outcome balance(Call& call) {
  // Index 1 is the `(\d+)` group of the route pattern; an id too large for int64 is answered as
  // not found.
  const auto id = call.path_id(1);
  if (!id) return fail(404, "Партия не найдена");
  return call.read([&]() -> Outcome {
    auto row = call.db.query(
        "SELECT id, code, status, received_grams, processed_grams, disposed_grams, "
        "remaining_grams FROM batches WHERE id = ?");
    row.bind(*id);
    if (!row.step()) return fail(404, "Партия не найдена");
    // Balances are stored as whole grams and given out in tons.
    return Answer{200, json{{"batch_id", row.integer(0)},
                            {"batch_code", row.text(1)},
                            {"status", row.text(2)},
                            {"received_tons", grams_to_tons(row.integer(3))},
                            {"processed_tons", grams_to_tons(row.integer(4))},
                            {"disposed_tons", grams_to_tons(row.integer(5))},
                            {"remaining_tons", grams_to_tons(row.integer(6))}}};
  });
}

}  // namespace

void add_batch_routes(Router& router) {
  router.get("accounting/batches", Right::read, list_batches);
  router.post("accounting/batches", Right::register_batches, create_batch);
  router.get(R"(accounting/batches/(\d+)/balance)", Right::read, balance);
}

}  // namespace ordavin::server
