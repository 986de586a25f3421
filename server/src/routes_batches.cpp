#include <map>

#include "batch_records.hpp"
#include "clock_text.hpp"
#include "routes.hpp"
#include "tons.hpp"

namespace ordavin::server {

namespace {

// Field lengths in characters.
constexpr std::size_t max_code_length = 64;
constexpr std::size_t max_name_length = 255;

// Tons per unit of each volume unit: a cubic metre counts as 1.5 t and a litre as 1 kg.
std::optional<double> tons_per_unit(const std::string& unit) {
  static const std::map<std::string, double> factors = {
      {"t", 1.0}, {"kg", 0.001}, {"m3", 1.5}, {"l", 0.001}};
  const auto found = factors.find(unit);
  if (found == factors.end()) return std::nullopt;
  return found->second;
}

struct NewBatch {
  std::string code;
  std::string name;
  std::string fkko_code;
  std::int64_t hazard_class = 0;
  double volume = 0;
  std::string volume_unit;
  std::int64_t received_grams = 0;
  std::int64_t storage_deadline_hours = 0;
  std::optional<std::string> source_department;
  std::optional<std::string> composition;
  std::optional<std::int64_t> organization_id;
};

void check_volume(NewBatch& batch, std::optional<double> volume, std::optional<double> sent_tons,
                  FieldErrors& errors) {
  const auto factor = tons_per_unit(batch.volume_unit);
  if (!volume) return;
  if (*volume <= 0) {
    errors.add("volume", "Объём: должен быть больше 0", "greater_than");
    return;
  }
  batch.volume = *volume;
  if (!factor) return;
  const auto grams = tons_to_grams(*volume * *factor);
  if (!grams) {
    errors.add("volume", "Объём: слишком мал или слишком велик", "value_error");
    return;
  }
  batch.received_grams = *grams;
  // The client works the tons out with the same factors; a different figure is a fault of
  // the client that must not reach the balance.
  if (sent_tons && tons_to_grams(*sent_tons) != grams) {
    errors.add(
        "volume_tons",
        "Объём в тоннах: не соответствует объёму и единице (ожидается " + tons_text(*grams) + ")",
        "value_error");
  }
}

std::expected<NewBatch, Failure> read_new_batch(const std::string& body) {
  auto object = parse_object_body(body);
  if (!object) return std::unexpected(object.error());
  FieldErrors errors;
  JsonFields fields(*object, errors);
  NewBatch batch;
  batch.code =
      fields.trimmed_text("code", "Код партии", Presence::required, max_code_length).value_or("");
  batch.name =
      fields.trimmed_text("name", "Наименование", Presence::required, max_name_length).value_or("");
  batch.fkko_code =
      fields.trimmed_text("fkko_code", "Код ФККО", Presence::required, max_code_length)
          .value_or("");
  if (auto hazard = fields.integer("hazard_class", "Класс опасности", Presence::required)) {
    if (*hazard < 1 || *hazard > 5) {
      errors.add("hazard_class", "Класс опасности: допустимы значения от 1 до 5", "int_range");
    }
    batch.hazard_class = *hazard;
  }
  const auto volume = fields.number("volume", "Объём", Presence::required);
  if (auto unit = fields.text("volume_unit", "Единица объёма", Presence::required)) {
    batch.volume_unit = *unit;
    if (!tons_per_unit(*unit)) {
      errors.add("volume_unit", "Единица объёма: допустимы t, kg, m3, l", "enum");
    }
  }
  const auto sent_tons = fields.number("volume_tons", "Объём в тоннах", Presence::optional);
  check_volume(batch, volume, sent_tons, errors);
  if (auto hours =
          fields.integer("storage_deadline_hours", "Срок хранения (ч)", Presence::required)) {
    if (*hours < 0) {
      errors.add("storage_deadline_hours", "Срок хранения (ч): не может быть отрицательным",
                 "greater_than_equal");
    }
    batch.storage_deadline_hours = *hours;
  }
  batch.source_department = fields.trimmed_text("source_department", "Подразделение",
                                                Presence::optional, max_name_length);
  batch.composition =
      fields.trimmed_text("composition", "Состав отходов", Presence::optional, max_note_length);
  batch.organization_id = fields.integer("organization_id", "organization_id", Presence::optional);
  if (!errors.empty()) return std::unexpected(errors.failure());
  return batch;
}

Outcome insert_batch(Call& call, const NewBatch& batch) {
  if (exists(call.db, "SELECT 1 FROM batches WHERE code = ?", batch.code)) {
    return fail(409, "Партия с кодом " + batch.code + " уже существует");
  }
  if (batch.organization_id && !organization_exists(call.db, *batch.organization_id)) {
    return fail_field("organization_id", "organization_id: организация не найдена");
  }
  const std::int64_t now = now_epoch_seconds();
  call.db
      .query(
          "INSERT INTO batches (code, name, fkko_code, hazard_class, status, volume, volume_unit, "
          "received_grams, remaining_grams, received_at, received_epoch, storage_deadline_hours, "
          "source_department, composition, organization_id, created_by) "
          "VALUES (?, ?, ?, ?, 'accepted', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(batch.code, batch.name, batch.fkko_code, batch.hazard_class, batch.volume,
            batch.volume_unit, batch.received_grams, batch.received_grams, iso_local_time(now), now,
            batch.storage_deadline_hours, batch.source_department, batch.composition,
            batch.organization_id, call.user->id)
      .run();
  return Answer{201, *load_batch(call.db, call.db.last_insert_id())};
}

Outcome create_batch(Call& call) {
  auto batch = read_new_batch(call.body.text);
  if (!batch) return std::unexpected(batch.error());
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
  auto param = [&](const std::string& key) -> std::optional<std::string> {
    if (!request.has_param(key)) return std::nullopt;
    std::string value = trim(request.get_param_value(key));
    if (value.empty()) return std::nullopt;
    return value;
  };
  BatchFilter filter{param("status"), param("date_from"), param("date_to"),
                     param("source_department")};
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
  return json_text(json::array({or_null(filter.status), or_null(filter.date_from),
                                or_null(filter.date_to), or_null(filter.source_department)}));
}

// The list as JSON text, read in one read transaction so that it shows one consistent state.
std::string render_batches(Connection& db, const BatchFilter& filter) {
  Transaction tx(db, Transaction::Mode::read);
  std::map<std::int64_t, std::vector<DocumentRecord>> documents;
  {
    auto docs = db.query("SELECT d.batch_id, " + document_columns +
                         " FROM batch_documents d JOIN batches b ON b.id = d.batch_id WHERE " +
                         filter_where + " ORDER BY d.id");
    docs.bind(filter.status, filter.date_from, filter.date_to, filter.source_department);
    while (docs.step()) documents[docs.integer(0)].push_back(read_document(docs, 1));
  }
  static const std::vector<DocumentRecord> no_documents;
  JsonWriter out;
  {
    auto rows = db.query("SELECT " + batch_columns + " FROM batches b WHERE " + filter_where +
                         " ORDER BY b.id DESC");
    rows.bind(filter.status, filter.date_from, filter.date_to, filter.source_department);
    out.begin_array();
    while (rows.step()) {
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
  return Answer{200, call.context.batch_lists.get(
                         filter_key(*filter), [&] { return render_batches(call.db, *filter); })};
}

Outcome balance(Call& call) {
  const auto id = call.path_id(1);
  if (!id) return fail(404, "Партия не найдена");
  return call.read([&]() -> Outcome {
    auto row = call.db.query(
        "SELECT id, code, status, received_grams, processed_grams, disposed_grams, "
        "remaining_grams FROM batches WHERE id = ?");
    row.bind(*id);
    if (!row.step()) return fail(404, "Партия не найдена");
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
