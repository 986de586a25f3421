/*
 * Tests the classify and reject decisions on batches through the JSON client, acting as different
 * roles. Each test creates its own batch with create_batch and sends PATCH requests to the path
 * helper's accounting/batches/{id}/{action} URLs. It then reads the outcome back through
 * classification-history, the status filter or the balance endpoint. The tests show three things:
 * a decision moves a batch out of the accepted state, it writes one history entry, and a refused
 * decision changes neither the state nor the history.
 */
#include <gtest/gtest.h>

#include "api_client.hpp"

namespace ordavin::server::testing {
namespace {

class Classification : public ServerSuiteTest {
 protected:
  // Reads the id as an integer from the batch JSON; get<int> throws if the id is missing or not a
  // number.
  static std::string path(const json& batch, const std::string& action) {
    return "accounting/batches/" + std::to_string(batch["id"].get<int>()) + "/" + action;
  }
};

TEST_F(Classification, ClassifyMovesTheBatchAndRecordsTheDecision) {
  // Starts at class 3 so the history entry can show the change from 3 to 4.
  const json batch = suite->create_batch(1.0, {{"hazard_class", 3}});
  // The note carries surrounding spaces; the history check below expects them trimmed off.
  const Reply reply =
      suite->api.patch(path(batch, "classify"),
                       json{{"hazard_class", 4}, {"classification_note", "  Анализ проб  "}},
                       suite->token("ecologist"));
  ASSERT_EQ(reply.status, 200) << reply.raw;
  EXPECT_EQ(reply.body["status"], "classified");
  EXPECT_EQ(reply.body["hazard_class"], 4);

  // History is read as chief, a different role from the ecologist who decided.
  const Reply history =
      suite->api.get(path(batch, "classification-history"), suite->token("chief"));
  ASSERT_EQ(history.status, 200);
  ASSERT_EQ(history.body.size(), 1U) << history.raw;
  const json& entry = history.body[0];
  EXPECT_EQ(entry["operation_type"], "classify");
  EXPECT_EQ(entry["notes"], "Анализ проб");
  EXPECT_EQ(entry["user_name"], "Эколог Тестовый");
  EXPECT_EQ(entry["old_hazard_class"], 3);
  EXPECT_EQ(entry["new_hazard_class"], 4);
  // Only the first 10 characters, the date part of each timestamp, are compared: the decision is
  // dated the same day as the batch's receipt.
  EXPECT_EQ(entry["operation_at"].get<std::string>().substr(0, 10),
            batch["received_at"].get<std::string>().substr(0, 10));

  // The batch has left the classification queue.
  const Reply queue =
      suite->api.get("accounting/batches?status=accepted", suite->token("ecologist"));
  // Every batch still in the accepted queue must have another id; an empty queue also passes.
  for (const auto& queued : queue.body) EXPECT_NE(queued["id"], batch["id"]);
}

TEST_F(Classification, RejectRecordsTheReasonAndKeepsTheClass) {
  const json batch = suite->create_batch(1.0, {{"hazard_class", 2}});
  // Admin decides here, so the history must name the admin rather than the ecologist.
  const Reply reply = suite->api.patch(path(batch, "reject"), json{{"reason", "Нет паспорта"}},
                                       suite->token("admin"));
  ASSERT_EQ(reply.status, 200) << reply.raw;
  EXPECT_EQ(reply.body["status"], "rejected");
  const Reply history =
      suite->api.get(path(batch, "classification-history"), suite->token("ecologist"));
  ASSERT_EQ(history.body.size(), 1U);
  EXPECT_EQ(history.body[0]["operation_type"], "reject");
  EXPECT_EQ(history.body[0]["notes"], "Нет паспорта");
  EXPECT_EQ(history.body[0]["user_name"], "Администратор Тестовый");
  // Reject leaves the class unchanged, so the old and new class are both 2.
  EXPECT_EQ(history.body[0]["old_hazard_class"], 2);
  EXPECT_EQ(history.body[0]["new_hazard_class"], 2);
}

TEST_F(Classification, OnlyAcceptedBatchesCanBeDecided) {
  const std::string ecologist = suite->token("ecologist");
  const json classified = suite->create_batch();
  // One batch goes to classified and another to rejected, which covers both non-accepted states.
  ASSERT_EQ(suite->api
                .patch(path(classified, "classify"),
                       json{{"hazard_class", 1}, {"classification_note", "ok!"}}, ecologist)
                .status,
            200);
  const json rejected = suite->create_batch();
  ASSERT_EQ(suite->api.patch(path(rejected, "reject"), json{{"reason", "нет"}}, ecologist).status,
            200);
  for (const json& batch : {classified, rejected}) {
    // Each action is tried on each decided batch. All four attempts must give 409 with the same
    // message.
    for (const auto& [action, body] :
         {std::pair{"classify", json{{"hazard_class", 1}, {"classification_note", "again"}}},
          std::pair{"reject", json{{"reason", "again"}}}}) {
      const Reply reply = suite->api.patch(path(batch, action), body, ecologist);
      EXPECT_EQ(reply.status, 409) << action << " " << batch["code"];
      EXPECT_NE(detail_text(reply.body).find("не ожидает классификации"), std::string::npos)
          << reply.raw;
    }
    const Reply history = suite->api.get(path(batch, "classification-history"), ecologist);
    // The single entry is the first decision's.
    EXPECT_EQ(history.body.size(), 1U) << "a refused decision leaves no history entry";
  }
}

TEST_F(Classification, ShortNotesAreRefused) {
  const json batch = suite->create_batch();
  const std::string ecologist = suite->token("ecologist");
  // Notes are trimmed before the minimum-length check, so "  ab  " counts as two characters.
  // Length is counted in characters, not bytes.
  const struct {
    const char* action;
    json body;
    const char* msg;
  } cases[] = {
      {.action = "classify",
       .body = {{"hazard_class", 1}, {"classification_note", "  ab  "}},
       .msg = "Заключение — минимум 3 символа"},
      {.action = "classify", .body = {{"hazard_class", 1}}, .msg = "Заключение: обязательное поле"},
      {.action = "reject",
       .body = {{"reason", " x "}},
       .msg = "Причина отклонения — минимум 3 символа"},
      // Two Cyrillic letters are four bytes but two characters.
      {.action = "reject",
       .body = {{"reason", "ок"}},
       .msg = "Причина отклонения — минимум 3 символа"},
      {.action = "reject",
       .body = {{"reason", std::string(2001, 'a')}},
       .msg = "Причина: не длиннее 2000 символов"},
      {.action = "reject", .body = json::object(), .msg = "Причина: обязательное поле"},
  };
  // Each case must give 422 with exactly the listed detail text, not just text containing it.
  for (const auto& c : cases) {
    const Reply reply = suite->api.patch(path(batch, c.action), c.body, ecologist);
    EXPECT_EQ(reply.status, 422) << c.body;
    EXPECT_EQ(detail_text(reply.body), c.msg) << c.body;
  }
  // After all six refusals the batch must still be accepted.
  const Reply balance = suite->api.get(path(batch, "balance"), ecologist);
  EXPECT_EQ(balance.body["status"], "accepted");
}

// Id 987654 is expected to match no batch in the suite's data.
TEST_F(Classification, UnknownBatchIs404) {
  const Reply reply = suite->api.patch("accounting/batches/987654/classify",
                                       json{{"hazard_class", 1}, {"classification_note", "note"}},
                                       suite->token("ecologist"));
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.body["detail"], "Партия не найдена");
}

}  // namespace
}  // namespace ordavin::server::testing
