/*
 * Handles the ecologist's decisions on a received batch and lists their history. classify and
 * reject each give decide_from_body a reader that turns the JSON body into a Decision. Inside the
 * write callback, decide checks that the batch is still accepted, updates its status and hazard
 * class, and appends a classification_history row with the old and new class. A decision moves the
 * batch out of accepted, so a second decision on the same batch is refused with 409.
 * classification_history reads those rows back with the highest id first.
 */
#include "batch_records.hpp"
#include "clock_text.hpp"
#include "routes.hpp"
#include "text/utf8.hpp"

namespace ordavin::server {

namespace {

// Lower bound for both a classification conclusion and a rejection reason, counted by utf8_length
// after the text is trimmed.
constexpr std::size_t min_note_length = 3;

struct BatchState {
  std::string code;
  std::string status;
  // Empty when the hazard_class column is NULL.
  std::optional<std::int64_t> hazard_class;
};

// Reads only the fields decide needs before it changes anything; an unknown id gives nullopt,
// which decide answers with 404.
std::optional<BatchState> batch_state(Connection& db, std::int64_t id) {
  auto row = db.query("SELECT code, status, hazard_class FROM batches WHERE id = ?");
  row.bind(id);
  if (!row.step()) return std::nullopt;
  return BatchState{
      .code = row.text(0), .status = row.text(1), .hazard_class = row.optional_integer(2)};
}

// A decision of the ecologist: `accepted` batches only, recorded in the history.
struct Decision {
  std::string operation_type;  // classify or reject
  std::string new_status;
  std::string note;
  // Empty for a rejection, which then keeps the batch's current class.
  std::optional<std::int64_t> new_hazard_class;
};

Outcome decide(Call& call, std::int64_t id, const Decision& decision) {
  const auto state = batch_state(call.db, id);
  if (!state) return fail(404, "Партия не найдена");
  if (state->status != "accepted") {
    return fail(
        409, "Партия " + state->code + " не ожидает классификации (статус: " + state->status + ")");
  }
  // A rejection keeps the stored class, so its history row shows old and new equal: a class 3
  // batch classified as 2 records 3 then 2, and a rejected one records 3 then 3.
  const auto new_class =
      decision.new_hazard_class ? decision.new_hazard_class : state->hazard_class;
  call.db.query("UPDATE batches SET status = ?, hazard_class = ? WHERE id = ?")
      .bind(decision.new_status, new_class, id)
      .run();
  // The history row stores the user's name as well as the id, so the history list can show it
  // without a join.
  call.db
      .query(
          "INSERT INTO classification_history (batch_id, operation_type, operation_at, notes, "
          "user_id, user_name, old_hazard_class, new_hazard_class) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(id, decision.operation_type, iso_local_time(now_epoch_seconds()), decision.note,
            call.signed_in_user().id, call.signed_in_user().full_name, state->hazard_class,
            new_class)
      .run();
  // The answer is the whole batch as load_batch builds it, read after both writes within the same
  // callback.
  auto decided = load_batch(call.db, id);
  if (!decided) return fail(404, "Партия не найдена");
  return Answer{200, *decided};
}

// Reads a required text field, trims it and checks its length, adding any problem to the shared
// errors. It fails when errors holds anything, including errors the caller added earlier, so all
// field problems come back together. For example, "  ab " trims to "ab", which has length 2 and is
// reported as string_too_short.
std::expected<std::string, Failure> read_note(JsonFields& fields, FieldErrors& errors,
                                              const std::string& key, const std::string& label,
                                              const std::string& too_short) {
  auto note = fields.text(key, label, Presence::required);
  if (note) {
    *note = trim(*note);
    // Only a note that is long enough is checked against max_note_length, so the field carries at
    // most one length error.
    if (utf8_length(*note) < min_note_length) {
      errors.add(key, too_short, "string_too_short");
    } else {
      check_max_length(errors, key, label, *note, max_note_length);
    }
  }
  if (!errors.empty() || !note) return std::unexpected(errors.failure());
  return *note;
}

// Both decisions answer 404 for a malformed path before they look at the body, then read their
// own fields and record the decision in one write.
template <typename ReadDecision>
Outcome decide_from_body(Call& call, ReadDecision read_decision) {
  // Path group 1 is the batch id; a malformed id is answered with 404 before the body is parsed.
  const auto id = call.path_id(1);
  if (!id) return fail(404, "Партия не найдена");
  auto object = parse_object_body(call.body.text);
  if (!object) return std::unexpected(object.error());
  FieldErrors errors;
  JsonFields fields(*object, errors);
  // The reader shares errors with fields, so every validation problem of the body ends up in one
  // Failure.
  const std::expected<Decision, Failure> decision = read_decision(fields, errors);
  if (!decision) return std::unexpected(decision.error());
  // Validation runs outside call.write, so the write callback only ever receives a complete
  // Decision.
  return call.write([&] { return decide(call, *id, *decision); }).outcome;
}

Outcome classify(Call& call) {
  return decide_from_body(
      call, [](JsonFields& fields, FieldErrors& errors) -> std::expected<Decision, Failure> {
        auto hazard = fields.integer("hazard_class", "Класс опасности", Presence::required);
        // The error is added without returning, so read_note below still runs and reports its own
        // problems in the same answer.
        if (hazard && (*hazard < 1 || *hazard > 5)) {
          errors.add("hazard_class", "Класс опасности: допустимы значения от 1 до 5", "int_range");
        }
        auto note = read_note(fields, errors, "classification_note", "Заключение",
                              "Заключение — минимум 3 символа");
        // This also fails when only hazard_class was wrong, because read_note checks the shared
        // errors.
        if (!note) return std::unexpected(note.error());
        return Decision{.operation_type = "classify",
                        .new_status = "classified",
                        .note = *note,
                        .new_hazard_class = hazard};
      });
}

Outcome reject(Call& call) {
  return decide_from_body(
      call, [](JsonFields& fields, FieldErrors& errors) -> std::expected<Decision, Failure> {
        auto reason = read_note(fields, errors, "reason", "Причина",
                                "Причина отклонения — минимум 3 символа");
        if (!reason) return std::unexpected(reason.error());
        return Decision{.operation_type = "reject",
                        .new_status = "rejected",
                        .note = *reason,
                        .new_hazard_class = std::nullopt};
      });
}

// The history of one batch, newest decision first: the batch card shows the latest few.
Outcome classification_history(Call& call) {
  const auto id = call.path_id(1);
  if (!id) return fail(404, "Партия не найдена");
  return call.read([&]() -> Outcome {
    // Checked inside the read, so an unknown batch answers 404 rather than an empty list.
    if (!batch_exists(call.db, *id)) return fail(404, "Партия не найдена");
    auto rows = call.db.query(
        "SELECT id, batch_id, operation_type, operation_at, notes, user_name, old_hazard_class, "
        "new_hazard_class FROM classification_history WHERE batch_id = ? ORDER BY id DESC");
    rows.bind(*id);
    json list = json::array();
    while (rows.step()) {
      list.push_back(json{
          {"id", rows.integer(0)},
          {"batch_id", rows.integer(1)},
          {"operation_type", rows.text(2)},
          {"operation_at", rows.text(3)},
          {"notes", rows.text(4)},
          {"user_name", rows.text(5)},
          {"old_hazard_class", or_null(rows.optional_integer(6))},
          {"new_hazard_class", or_null(rows.optional_integer(7))},
      });
    }
    return Answer{200, std::move(list)};
  });
}

}  // namespace

void add_classification_routes(Router& router) {
  // Both decisions require Right::classify, while the history needs only Right::read.
  router.patch(R"(accounting/batches/(\d+)/classify)", Right::classify, classify);
  router.patch(R"(accounting/batches/(\d+)/reject)", Right::classify, reject);
  router.get(R"(accounting/batches/(\d+)/classification-history)", Right::read,
             classification_history);
}

}  // namespace ordavin::server
