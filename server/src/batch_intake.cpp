/*
 * Reads the fields of a new batch from a JSON body and stores the batch. `read_new_batch` reads
 * every field even after one fails, so a single 422 lists all problems. It also turns the volume
 * and unit into whole grams through a fixed factor per unit and checks the client's own tons
 * figure against that result. `insert_new_batch` then checks against the database, refusing a
 * taken code or an unknown organization, and inserts the row with its remaining weight equal to
 * its received weight.
 */
#include "batch_intake.hpp"

#include <map>

#include "clock_text.hpp"
#include "route_support.hpp"
#include "tons.hpp"

namespace ordavin::server {

namespace {

// Field lengths in characters.
constexpr std::size_t max_code_length = 64;
constexpr std::size_t max_name_length = 255;

// Tons per unit of each volume unit: a cubic metre counts as 1.5 t and a litre as 1 kg.
std::optional<double> tons_per_unit(const std::string& unit) {
  // Only these four unit names are known; anything else gives nothing and is reported by the
  // caller. For example, 2 m3 is 2 × 1.5 = 3 t, and 500 kg is 0.5 t.
  static const std::map<std::string, double> factors = {
      {"t", 1.0}, {"kg", 0.001}, {"m3", 1.5}, {"l", 0.001}};
  const auto found = factors.find(unit);
  if (found == factors.end()) {
    return std::nullopt;
  }
  return found->second;
}

// A missing volume was already reported by `fields.number`, and an unknown unit by the caller. The
// early returns therefore add no second error for the same cause.
void check_volume(NewBatch& batch, std::optional<double> volume, std::optional<double> sent_tons,
                  FieldErrors& errors) {
  const auto factor = tons_per_unit(batch.volume_unit);
  if (!volume) {
    return;
  }
  if (*volume <= 0) {
    errors.add("volume", "Объём: должен быть больше 0", "greater_than");
    return;
  }
  // The volume is kept even when the unit is unknown; only the gram figure needs the factor.
  batch.volume = *volume;
  if (!factor) {
    return;
  }
  // For example, 2 m3 becomes 3 t before this conversion to grams. An empty result is reported as
  // out of range.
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

}  // namespace

std::expected<NewBatch, Failure> read_new_batch(const json& object) {
  FieldErrors errors;
  JsonFields fields(object, errors);
  NewBatch batch;
  // A field that fails leaves an empty value but adds an error, so the batch is never returned
  // with it.
  batch.code =
      fields.trimmed_text("code", "Код партии", Presence::required, max_code_length).value_or("");
  batch.name =
      fields.trimmed_text("name", "Наименование", Presence::required, max_name_length).value_or("");
  batch.fkko_code =
      fields.trimmed_text("fkko_code", "Код ФККО", Presence::required, max_code_length)
          .value_or("");
  if (auto hazard = fields.integer("hazard_class", "Класс опасности", Presence::required)) {
    // The value is stored even when out of range; the recorded error keeps the batch from being
    // returned.
    if (*hazard < 1 || *hazard > 5) {
      errors.add("hazard_class", "Класс опасности: допустимы значения от 1 до 5", "int_range");
    }
    batch.hazard_class = *hazard;
  }
  // The volume is read here, but it is checked only after `batch.volume_unit` is set, because
  // `check_volume` needs the unit.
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
    // Zero hours is accepted; only negative values are refused.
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
  // Whether the organization exists is checked later, against the database, in `insert_new_batch`.
  batch.organization_id = fields.integer("organization_id", "organization_id", Presence::optional);
  if (!errors.empty()) {
    return std::unexpected(errors.failure());
  }
  return batch;
}

std::expected<std::int64_t, Failure> insert_new_batch(Connection& db, const NewBatch& batch,
                                                      std::int64_t registered_by) {
  // The code compared here is the trimmed one, so " A1 " and "A1" clash.
  if (exists(db, "SELECT 1 FROM batches WHERE code = ?", batch.code)) {
    return fail(409, "Партия с кодом " + batch.code + " уже существует");
  }
  if (batch.organization_id && !organization_exists(db, *batch.organization_id)) {
    return fail_field("organization_id", "organization_id: организация не найдена");
  }
  // One clock reading supplies both the local ISO text and the epoch seconds, so the two columns
  // agree.
  const std::int64_t now = now_epoch_seconds();
  // `received_grams` is bound twice: a new batch starts with all of its weight remaining.
  db.query(
        "INSERT INTO batches (code, name, fkko_code, hazard_class, status, volume, volume_unit, "
        "received_grams, remaining_grams, received_at, received_epoch, storage_deadline_hours, "
        "source_department, composition, organization_id, created_by) "
        "VALUES (?, ?, ?, ?, 'accepted', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(batch.code, batch.name, batch.fkko_code, batch.hazard_class, batch.volume,
            batch.volume_unit, batch.received_grams, batch.received_grams, iso_local_time(now), now,
            batch.storage_deadline_hours, batch.source_department, batch.composition,
            batch.organization_id, registered_by)
      .run();
  // This is the id of the row just inserted on this connection.
  return db.last_insert_id();
}

}  // namespace ordavin::server
