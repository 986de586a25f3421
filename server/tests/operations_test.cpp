/*
 * Integration tests for the operations endpoint on the suite's shared server, which records
 * quantities taken from a batch and keeps the batch's balance. The fixture's operation builds a
 * request body, and balance reads a batch's figures as chief. The tests post operations and
 * compare those figures. They cover how each type moves processed, disposed and remaining tons and
 * the batch status, and the organization fixed by the first operation. They also cover refusals
 * for overdrawing, bad fields and rejected batches, per-batch listing order, many concurrent
 * requests against one batch, and the dashboard counters, for which receipt times are moved back
 * directly in the database.
 */
#include <gtest/gtest.h>

#include <thread>

#include "api_client.hpp"
#include "sqlite_db.hpp"

namespace ordavin::server::testing {
namespace {

class Operations : public ServerSuiteTest {
 protected:
  // With no organization given, the suite's default one is used. Notes are left empty.
  static json operation(const json& batch, const std::string& type, double tons,
                        std::optional<std::int64_t> organization = std::nullopt) {
    return json{{"batch_id", batch["id"]},
                {"operation_type", type},
                {"quantity_tons", tons},
                {"organization_id", organization.value_or(suite->organization_id())},
                {"notes", ""}};
  }
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return from the function and so
  // fit only functions returning void.
  static json balance(const json& batch) {
    const Reply reply =
        suite->api.get("accounting/batches/" + std::to_string(batch["id"].get<int>()) + "/balance",
                       suite->token("chief"));
    EXPECT_EQ(reply.status, 200) << reply.raw;
    return reply.body;
  }
};

TEST_F(Operations, EachTypeMovesItsOwnBalanceFigure) {
  const struct {
    const char* type;
    double processed;
    double disposed;
  } cases[] = {
      {.type = "processing", .processed = 0.25, .disposed = 0.0},
      {.type = "disposal", .processed = 0.0, .disposed = 0.25},
      {.type = "export", .processed = 0.0, .disposed = 0.0},
      {.type = "transfer", .processed = 0.0, .disposed = 0.0},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh 1.0 t batch, so every case starts from the same figures.
    const json batch = suite->create_batch(1.0);
    const Reply reply = suite->api.post("accounting/operations", operation(batch, c.type, 0.25),
                                        suite->token("chief"));
    ASSERT_EQ(reply.status, 201) << c.type << ": " << reply.raw;
    EXPECT_EQ(reply.body["operation_type"], c.type);
    EXPECT_EQ(reply.body["quantity_tons"], 0.25);
    const json figures = balance(batch);
    EXPECT_EQ(figures["received_tons"], 1.0) << c.type;
    EXPECT_EQ(figures["processed_tons"], c.processed) << c.type;
    EXPECT_EQ(figures["disposed_tons"], c.disposed) << c.type;
    // Taking 0.25 t from 1.0 t leaves 0.75 t whatever the type. Export and transfer lower only the
    // remaining figure.
    EXPECT_EQ(figures["remaining_tons"], 0.75) << c.type;
    // A batch with something left after an operation reads processing.
    EXPECT_EQ(figures["status"], "processing") << c.type;
  }
}

TEST_F(Operations, FirstOperationTiesTheOrganizationAndEmptyBatchCompletes) {
  const json batch = suite->create_batch(0.3);
  const std::int64_t first_org = suite->organization_id(0);
  const std::int64_t second_org = suite->organization_id(1);
  const std::string chief = suite->token("chief");
  // Three tenths in tenths: exact in grams, though not in binary fractions.
  for (int i = 0; i < 3; ++i) {
    const Reply reply = suite->api.post(
        "accounting/operations",
        operation(batch, "processing", 0.1, i == 0 ? first_org : second_org), chief);
    ASSERT_EQ(reply.status, 201) << reply.raw;
  }
  const json figures = balance(batch);
  // Exactly 0.0 is expected, though 0.1 + 0.1 + 0.1 in doubles is 0.30000000000000004.
  EXPECT_EQ(figures["remaining_tons"], 0.0);
  // Reaching zero moves the batch to completed.
  EXPECT_EQ(figures["status"], "completed");
  const Reply list = suite->api.get("accounting/batches", chief);
  for (const auto& listed : list.body) {
    if (listed["id"] == batch["id"]) {
      EXPECT_EQ(listed["organization_id"], first_org);
    }
  }
}

TEST_F(Operations, QuantityAboveTheBalanceIsRefusedWithWhatRemains) {
  const json batch = suite->create_batch(1.0);
  const std::string chief = suite->token("chief");
  ASSERT_EQ(
      suite->api.post("accounting/operations", operation(batch, "export", 0.75), chief).status,
      201);
  // After the 0.75 t export, 0.25 t remain, and 0.2501 t is 0.0001 t over.
  const Reply reply =
      suite->api.post("accounting/operations", operation(batch, "disposal", 0.2501), chief);
  EXPECT_EQ(reply.status, 422);
  // The detail gives the remainder with three decimals.
  EXPECT_EQ(detail_text(reply.body), "Количество превышает остаток партии: осталось 0.250 т");
  // The refused request left the balance as it was.
  EXPECT_EQ(balance(batch)["remaining_tons"], 0.25);
}

TEST_F(Operations, InvalidOperationsAreRefused) {
  const json batch = suite->create_batch(1.0);
  const std::string chief = suite->token("chief");
  const struct {
    const char* what;
    json change;
    int status;
    const char* text;
  } cases[] = {
      {.what = "no organization",
       .change = {{"organization_id", nullptr}},
       .status = 422,
       .text = "organization_id: обязательное поле"},
      {.what = "unknown organization",
       .change = {{"organization_id", 424242}},
       .status = 422,
       .text = "organization_id: организация не найдена"},
      {.what = "zero quantity",
       .change = {{"quantity_tons", 0}},
       .status = 422,
       .text = "Количество, т: должно быть больше 0"},
      {.what = "negative quantity",
       .change = {{"quantity_tons", -1}},
       .status = 422,
       .text = "Количество, т: должно быть больше 0"},
      {.what = "unknown type",
       .change = {{"operation_type", "burning"}},
       .status = 422,
       .text = "Тип операции: допустимы processing, disposal, export, transfer"},
      {.what = "unknown batch",
       .change = {{"batch_id", 777777}},
       .status = 422,
       .text = "batch_id: партия не найдена"},
      {.what = "batch id as text",
       .change = {{"batch_id", "1"}},
       .status = 422,
       .text = "batch_id: ожидается целое число"},
  };
  for (const auto& c : cases) {
    json body = operation(batch, "processing", 0.1);
    // merge_patch replaces the named field, but a null value removes the key, so the no
    // organization case sends a body without organization_id.
    body.merge_patch(c.change);
    const Reply reply = suite->api.post("accounting/operations", body, chief);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.raw;
    // Each detail names the field, by key or by label, and what was wrong with it.
    EXPECT_EQ(detail_text(reply.body), c.text) << c.what;
  }
  // None of the refused requests changed the balance.
  EXPECT_EQ(balance(batch)["remaining_tons"], 1.0);
}

TEST_F(Operations, RejectedBatchIsRefused) {
  const json batch = suite->create_batch(1.0);
  // The ecologist rejects the batch, giving a reason, before the operation is tried.
  ASSERT_EQ(suite->api
                .patch("accounting/batches/" + std::to_string(batch["id"].get<int>()) + "/reject",
                       json{{"reason", "Брак"}}, suite->token("ecologist"))
                .status,
            200);
  const Reply reply = suite->api.post("accounting/operations", operation(batch, "processing", 0.1),
                                      suite->token("chief"));
  // A rejected batch is a conflict, 409, rather than a validation error, and the detail names its
  // code.
  EXPECT_EQ(reply.status, 409);
  EXPECT_EQ(reply.body["detail"],
            "Партия " + batch["code"].get<std::string>() + " отклонена: операции с ней невозможны");
}

TEST_F(Operations, ListedPerBatchNewestFirst) {
  const json batch = suite->create_batch(1.0);
  const json other = suite->create_batch(1.0);
  const std::string chief = suite->token("chief");
  // Two operations go on batch and one on other, posted in this order.
  for (const json& op : {operation(batch, "processing", 0.1), operation(other, "processing", 0.2),
                         operation(batch, "disposal", 0.3)}) {
    ASSERT_EQ(suite->api.post("accounting/operations", op, chief).status, 201) << op;
  }
  const Reply reply = suite->api.get(
      "accounting/operations?batch_id=" + std::to_string(batch["id"].get<int>()), chief);
  ASSERT_EQ(reply.status, 200);
  // The batch_id filter leaves out the other batch's operation.
  ASSERT_EQ(reply.body.size(), 2U) << reply.raw;
  // Newest first: the last posted operation, the 0.3 t disposal, leads.
  EXPECT_EQ(reply.body[0]["operation_type"], "disposal");
  EXPECT_EQ(reply.body[0]["quantity_tons"], 0.3);
  EXPECT_EQ(reply.body[1]["operation_type"], "processing");
  // Each row carries the name of the user who posted it, here the chief fixture's.
  EXPECT_EQ(reply.body[0]["user_name"], "Начальник Тестовый");
  EXPECT_TRUE(reply.body[0]["operation_at"].is_string());
}

// 13 × 0.15 = 1.95 t fits in 2 t, while a fourteenth would need 2.1 t, so exactly 13 must be
// accepted.
TEST_F(Operations, ConcurrentOperationsNeverOverdrawABatch) {
  // 20 operations of 0.15 t against 2 t: at most 13 fit.
  const json batch = suite->create_batch(2.0);
  const std::string chief = suite->token("chief");
  const json body = operation(batch, "processing", 0.15);
  std::vector<int> statuses(20);
  // Zero marks a refused request. Accepted ids are compared with the listing afterwards.
  std::vector<std::int64_t> accepted_ids(20, 0);
  {
    std::vector<std::jthread> threads;
    threads.reserve(statuses.size());
    for (std::size_t i = 0; i < statuses.size(); ++i) {
      // i is captured by value so each thread writes its own slots. Everything else is shared by
      // reference.
      threads.emplace_back([&, i] {
        const Reply reply = suite->api.post("accounting/operations", body, chief);
        statuses[i] = reply.status;
        if (reply.status == 201) accepted_ids[i] = reply.body["id"];
      });
    }
  }
  int accepted = 0;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    // Any status other than accepted or refused fails the test.
    EXPECT_TRUE(statuses[i] == 201 || statuses[i] == 422) << "request " << i << ": " << statuses[i];
    accepted += statuses[i] == 201;
  }
  EXPECT_EQ(accepted, 13);
  const json figures = balance(batch);
  // The expected figure is computed in doubles, hence the tolerance. Here it is 2.0 - 1.95 = 0.05.
  EXPECT_NEAR(figures["remaining_tons"].get<double>(), 2.0 - (0.15 * accepted), 1e-9);
  EXPECT_GE(figures["remaining_tons"].get<double>(), 0.0);
  const Reply list = suite->api.get(
      "accounting/operations?batch_id=" + std::to_string(batch["id"].get<int>()), chief);
  std::set<std::int64_t> listed;
  for (const auto& op : list.body) listed.insert(op["id"].get<std::int64_t>());
  // The listing must hold as many operations as there were accepted replies, and every accepted id
  // must be among them. So no accepted operation is missing and no refused one was stored.
  EXPECT_EQ(listed.size(), static_cast<std::size_t>(accepted));
  for (const auto id : accepted_ids) {
    if (id != 0) {
      EXPECT_TRUE(listed.contains(id)) << id;
    }
  }
}

TEST_F(Operations, DashboardCountsPendingOverdueAndOperations) {
  const std::string chief = suite->token("chief");
  // The shared server already holds other tests' data, so the counters are compared as
  // differences.
  const json before = suite->api.get("reporting/dashboard", chief).body;
  suite->create_batch(1.0);
  // The one-hour storage deadline is passed once received_epoch is moved back.
  const json overdue = suite->create_batch(1.0, {{"storage_deadline_hours", 1}});
  const json overdue_done = suite->create_batch(0.5, {{"storage_deadline_hours", 1}});
  // Disposing all 0.5 t completes overdue_done, which must keep it out of the overdue count.
  ASSERT_EQ(
      suite->api.post("accounting/operations", operation(overdue_done, "disposal", 0.5), chief)
          .status,
      201);
  {
    // Two batches received two hours ago: past a one-hour storage deadline.
    Connection db((suite->data_dir() / "ordavin.db").string());
    // Subtracting 7200 s moves both receipt times two hours back, past the one-hour deadline.
    db.query("UPDATE batches SET received_epoch = received_epoch - 7200 WHERE id IN (?, ?)")
        .bind(overdue["id"].get<std::int64_t>(), overdue_done["id"].get<std::int64_t>())
        .run();
  }
  const Reply reply = suite->api.get("reporting/dashboard", chief);
  ASSERT_EQ(reply.status, 200);
  const json& after = reply.body;
  // The first two batches wait for classification; overdue_done is completed, so not overdue.
  EXPECT_EQ(after["pending_classification_count"].get<int>() -
                before["pending_classification_count"].get<int>(),
            2);
  EXPECT_EQ(after["overdue_storage_count"].get<int>() - before["overdue_storage_count"].get<int>(),
            1);
  // Only the one disposal above adds to the operations count.
  EXPECT_EQ(after["operations_count"].get<int>() - before["operations_count"].get<int>(), 1);
}

}  // namespace
}  // namespace ordavin::server::testing
