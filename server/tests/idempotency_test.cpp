/*
 * Checks retries that carry an idempotency key, which is the last argument of post and upload. A
 * repeat by the same user gets the stored first answer and has no second effect, even when the
 * repeats overlap in time. Keys are scoped to the user. A key reused for another endpoint, or for
 * different data, is refused with 422. A first attempt that failed leaves the key free. The
 * Idempotency fixture adds count_code, which lists every batch as chief and counts how many carry
 * one code.
 */
#include <gtest/gtest.h>

#include <thread>

#include "api_client.hpp"

namespace ordavin::server::testing {
namespace {

class Idempotency : public ServerSuiteTest {
 protected:
  // Counts stored batches instead of trusting the reply, so a retry that silently stored a second
  // batch would show as 2.
  static std::size_t count_code(const std::string& code) {
    const Reply list = suite->api.get("accounting/batches", suite->token("chief"));
    std::size_t count = 0;
    // The comparison yields a bool, added as 0 or 1.
    for (const auto& batch : list.body) count += batch["code"] == code;
    return count;
  }
};

TEST_F(Idempotency, RetriedBatchCreationAnswersTheFirstAnswerOnce) {
  const std::string code = suite->next_code();
  const std::string token = suite->token("operator");
  const Reply first = suite->api.post("accounting/batches", batch_body(code), token, "key-batch-1");
  ASSERT_EQ(first.status, 201) << first.raw;
  const Reply retry = suite->api.post("accounting/batches", batch_body(code), token, "key-batch-1");
  // Without the key this same body gets 409, as the last call shows, so 201 here means the first
  // answer was replayed.
  EXPECT_EQ(retry.status, 201) << "a retry must not see its own first effect as a conflict";
  // The whole body, id included, must equal the first reply.
  EXPECT_EQ(retry.body, first.body);
  EXPECT_EQ(count_code(code), 1U);
  // Without the key the same body is a second request, refused as a repeated code.
  EXPECT_EQ(suite->api.post("accounting/batches", batch_body(code), token).status, 409);
}

TEST_F(Idempotency, RetriedOperationChangesTheBalanceOnce) {
  const json batch = suite->create_batch(1.0);
  const json body = {{"batch_id", batch["id"]},
                     {"operation_type", "disposal"},
                     {"quantity_tons", 0.4},
                     {"organization_id", suite->organization_id()},
                     {"notes", "рейс 1"}};
  const std::string chief = suite->token("chief");
  // Each thread writes only its own element, so the vector needs no lock.
  std::vector<Reply> replies(5);
  {
    // Retries that overlap the first request are answered as the first one.
    std::vector<std::jthread> threads;
    // The jthreads join when this block ends, so every reply is filled before the checks below.
    threads.reserve(replies.size());
    for (auto& reply : replies) {
      threads.emplace_back(
          [&] { reply = suite->api.post("accounting/operations", body, chief, "op-key-1"); });
    }
  }
  for (const auto& reply : replies) {
    EXPECT_EQ(reply.status, 201) << reply.raw;
    EXPECT_EQ(reply.body, replies[0].body);
  }
  const Reply balance = suite->api.get(
      "accounting/batches/" + std::to_string(batch["id"].get<int>()) + "/balance", chief);
  // This is 1.0 t less one 0.4 t disposal. Had a second request gone through, 0.2 would remain.
  EXPECT_EQ(balance.body["remaining_tons"], 0.6);
}

TEST_F(Idempotency, KeysBelongToTheirUser) {
  const std::string code_a = suite->next_code();
  const std::string code_b = suite->next_code();
  const Reply by_operator =
      suite->api.post("accounting/batches", batch_body(code_a), suite->token("operator"), "shared");
  const Reply by_admin =
      suite->api.post("accounting/batches", batch_body(code_b), suite->token("admin"), "shared");
  ASSERT_EQ(by_operator.status, 201);
  ASSERT_EQ(by_admin.status, 201);
  // The admin's call, made under the same key text, still created its own batch instead of
  // receiving the operator's answer.
  EXPECT_NE(by_operator.body["id"], by_admin.body["id"]);
  EXPECT_EQ(count_code(code_b), 1U);
}

TEST_F(Idempotency, KeyReusedForAnotherCallIsRefused) {
  const std::string token = suite->token("admin");
  ASSERT_EQ(
      suite->api.post("accounting/batches", batch_body(suite->next_code()), token, "reuse").status,
      201);
  const json batch = suite->create_batch();
  const Reply other = suite->api.post("accounting/operations",
                                      json{{"batch_id", batch["id"]},
                                           {"operation_type", "processing"},
                                           {"quantity_tons", 0.1},
                                           {"organization_id", suite->organization_id()},
                                           {"notes", ""}},
                                      token, "reuse");
  // Same user and key, but a different endpoint: the call is refused rather than replayed.
  EXPECT_EQ(other.status, 422);
  EXPECT_EQ(detail_text(other.body), "Ключ идемпотентности уже использован для другого запроса");
}

TEST_F(Idempotency, KeyReusedWithOtherDataIsRefused) {
  const std::string token = suite->token("operator");
  const std::string code = suite->next_code();
  ASSERT_EQ(suite->api.post("accounting/batches", batch_body(code, 1.0), token, "same-call").status,
            201);
  const Reply changed =
      suite->api.post("accounting/batches", batch_body(code, 2.0), token, "same-call");
  // Same endpoint and key, but with volume 2.0 instead of 1.0, so the call is refused, not
  // replayed.
  EXPECT_EQ(changed.status, 422) << changed.raw;
  EXPECT_EQ(detail_text(changed.body),
            "Ключ идемпотентности уже использован для запроса с другими данными");
  const Reply list = suite->api.get("accounting/batches", token);
  for (const auto& batch : list.body) {
    if (batch["code"] == code) {
      // The stored batch keeps the first volume.
      EXPECT_EQ(batch["volume_tons"], 1.0);
    }
  }
}

TEST_F(Idempotency, FailedFirstAttemptIsNotRemembered) {
  const std::string token = suite->token("operator");
  json bad = batch_body(suite->next_code());
  // A negative volume makes the first attempt fail with 422.
  bad["volume"] = -1;
  EXPECT_EQ(suite->api.post("accounting/batches", bad, token, "fix-and-retry").status, 422);
  const Reply fixed =
      suite->api.post("accounting/batches", batch_body(bad["code"]), token, "fix-and-retry");
  EXPECT_EQ(fixed.status, 201) << fixed.raw;
}

TEST_F(Idempotency, RetriedReportUploadStoresOneReport) {
  const std::string token = suite->token("ecologist");
  const httplib::MultipartFormDataItems form{
      {.name = "report_type",
       .content = "classification_excel",
       .filename = "",
       .content_type = ""},
      {.name = "title", .content = "Журнал классификации", .filename = "", .content_type = ""},
      {.name = "file",
       .content = "bytes",
       .filename = "ordavin-zhurnal.xlsx",
       .content_type = "application/octet-stream"}};
  // The report count before the upload; it must grow by exactly one.
  const std::size_t before = suite->api.get("reporting/reports", token).body.size();
  const Reply first = suite->api.upload("reporting/reports", form, token, "report-key");
  // Both uploads send the same form, file bytes included.
  const Reply retry = suite->api.upload("reporting/reports", form, token, "report-key");
  ASSERT_EQ(first.status, 201) << first.raw;
  EXPECT_EQ(retry.status, 201);
  EXPECT_EQ(retry.body["id"], first.body["id"]);
  EXPECT_EQ(suite->api.get("reporting/reports", token).body.size(), before + 1);
  // The retry's file was not kept: one stored file per report.
  std::size_t files = 0;
  // Counts only regular files in the data directory's files folder and compares that count with
  // the number of reports.
  for (const auto& entry : std::filesystem::directory_iterator(suite->data_dir() / "files")) {
    files += entry.is_regular_file();
  }
  EXPECT_EQ(files, before + 1);
}

}  // namespace
}  // namespace ordavin::server::testing
