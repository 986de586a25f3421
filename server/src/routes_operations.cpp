/*
 * Records quantity movements out of a batch and lists them. create_operation first validates the
 * JSON body into a NewOperation, converting the quantity from tons into whole grams.
 * apply_operation then runs inside call.write. It checks the batch and the organization, takes the
 * quantity off remaining_grams, adds it to the processed or disposed total by type, sets the
 * status and inserts an operations row. The created answer and the list both use operation_select
 * with operation_json, so their column orders must stay matched.
 */
#include "clock_text.hpp"
#include "routes.hpp"
#include "tons.hpp"

namespace ordavin::server {

namespace {

bool is_operation_type(const std::string& type) {
  return type == "processing" || type == "disposal" || type == "export" || type == "transfer";
}

struct NewOperation {
  // Zero here and in organization_id only when the field was missing or invalid, and
  // read_operation then fails before the value is used.
  std::int64_t batch_id = 0;
  std::string operation_type;
  std::int64_t quantity_grams = 0;
  std::int64_t organization_id = 0;
  std::string notes;
};

// Every field is read before the function fails, so one answer lists all the problems of the body.
std::expected<NewOperation, Failure> read_operation(const std::string& body) {
  auto object = parse_object_body(body);
  if (!object) return std::unexpected(object.error());
  FieldErrors errors;
  JsonFields fields(*object, errors);
  NewOperation operation;
  operation.batch_id = fields.integer("batch_id", "batch_id", Presence::required).value_or(0);
  if (auto type = fields.text("operation_type", "Тип операции", Presence::required)) {
    operation.operation_type = *type;
    if (!is_operation_type(*type)) {
      errors.add("operation_type", "Тип операции: допустимы processing, disposal, export, transfer",
                 "enum");
    }
  }
  if (auto tons = fields.number("quantity_tons", "Количество, т", Presence::required)) {
    // A quantity that tons_to_grams cannot turn into grams is reported under the greater_than
    // code.
    const auto grams = tons_to_grams(*tons);
    if (!grams) {
      errors.add("quantity_tons", "Количество, т: должно быть больше 0", "greater_than");
    } else {
      operation.quantity_grams = *grams;
    }
  }
  operation.organization_id =
      fields.integer("organization_id", "organization_id", Presence::required).value_or(0);
  operation.notes =
      fields.trimmed_text("notes", "Примечание", Presence::optional, max_note_length).value_or("");
  if (!errors.empty()) return std::unexpected(errors.failure());
  return operation;
}

json operation_json(const Statement& row) {
  return json{{"id", row.integer(0)},
              {"batch_id", row.integer(1)},
              {"batch_code", row.text(2)},
              {"operation_type", row.text(3)},
              {"quantity_tons", grams_to_tons(row.integer(4))},
              {"organization_id", row.integer(5)},
              {"notes", row.text(6)},
              {"operation_at", row.text(7)},
              {"user_name", or_null(row.optional_text(8))}};
}

// Ends in a space so a WHERE clause can be appended. The LEFT JOIN keeps operations whose user_id
// matches no user, and gives them a null user_name.
const std::string operation_select =
    "SELECT o.id, o.batch_id, b.code, o.operation_type, o.quantity_grams, o.organization_id, "
    "o.notes, o.operation_at, u.full_name FROM operations o JOIN batches b ON b.id = o.batch_id "
    "LEFT JOIN users u ON u.id = o.user_id ";

// Applies the operation to the batch's balance. Runs under the write lock, so the remaining
// balance it checks is the one it changes: concurrent operations cannot overdraw a batch.
Outcome apply_operation(Call& call, const NewOperation& op) {
  auto batch = call.db.query("SELECT code, status, remaining_grams FROM batches WHERE id = ?");
  batch.bind(op.batch_id);
  // A batch_id or organization_id that does not exist is reported as a field error, while a
  // rejected batch is a 409 conflict.
  if (!batch.step()) return fail_field("batch_id", "batch_id: партия не найдена");
  const std::string code = batch.text(0);
  const std::string status = batch.text(1);
  const std::int64_t remaining = batch.integer(2);
  if (!organization_exists(call.db, op.organization_id)) {
    return fail_field("organization_id", "organization_id: организация не найдена");
  }
  if (status == "rejected") {
    return fail(409, "Партия " + code + " отклонена: операции с ней невозможны");
  }
  // Example with 2,000,000 g left: 500,000 g leaves 1,500,000 and sets the status to processing;
  // 2,000,000 g leaves 0 and sets completed; 2,500,000 g is refused with the remaining tons in the
  // message.
  if (op.quantity_grams > remaining) {
    return fail_field("quantity_tons", "Количество превышает остаток партии: осталось " +
                                           tons_text(remaining) + " т");
  }
  const std::int64_t left = remaining - op.quantity_grams;
  // Export and transfer lower only remaining_grams. COALESCE sets organization_id only when the
  // batch had none, so the first organization is kept.
  call.db
      .query(
          "UPDATE batches SET remaining_grams = ?, "
          "processed_grams = processed_grams + ?, disposed_grams = disposed_grams + ?, "
          "organization_id = COALESCE(organization_id, ?), status = ? WHERE id = ?")
      .bind(left, op.operation_type == "processing" ? op.quantity_grams : 0,
            op.operation_type == "disposal" ? op.quantity_grams : 0, op.organization_id,
            left == 0 ? "completed" : "processing", op.batch_id)
      .run();
  call.db
      .query(
          "INSERT INTO operations (batch_id, operation_type, quantity_grams, organization_id, "
          "notes, operation_at, user_id) VALUES (?, ?, ?, ?, ?, ?, ?)")
      .bind(op.batch_id, op.operation_type, op.quantity_grams, op.organization_id, op.notes,
            iso_local_time(now_epoch_seconds()), call.signed_in_user().id)
      .run();
  // Read back through last_insert_id, which must directly follow the operations insert, so the
  // answer includes the joined batch code and user name.
  auto created = call.db.query(operation_select + "WHERE o.id = ?");
  created.bind(call.db.last_insert_id());
  created.step();
  json answer = operation_json(created);
  // remaining_tons is not a column of the operation, so it is added to the answer from the balance
  // computed above.
  answer["remaining_tons"] = grams_to_tons(left);
  return Answer{201, std::move(answer)};
}

Outcome create_operation(Call& call) {
  auto operation = read_operation(call.body.text);
  if (!operation) return std::unexpected(operation.error());
  return call.write([&] { return apply_operation(call, *operation); }).outcome;
}

Outcome list_operations(Call& call) {
  FieldErrors errors;
  // batch_id is an optional filter; a value that is not an integer is a field error.
  const auto batch_id = query_integer(call.request, "batch_id", errors);
  if (!errors.empty()) return std::unexpected(errors.failure());
  return call.read([&]() -> Outcome {
    auto rows =
        call.db.query(operation_select + "WHERE ?1 IS NULL OR o.batch_id = ?1 ORDER BY o.id DESC");
    rows.bind(batch_id);
    json list = json::array();
    while (rows.step()) list.push_back(operation_json(rows));
    return Answer{200, std::move(list)};
  });
}

}  // namespace

void add_operation_routes(Router& router) {
  // Creating an operation needs Right::record_operations, while listing needs only Right::read.
  router.post("accounting/operations", Right::record_operations, create_operation);
  router.get("accounting/operations", Right::read, list_operations);
}

}  // namespace ordavin::server
