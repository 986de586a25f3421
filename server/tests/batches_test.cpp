/*
 * Covers batch registration and the batch list through the suite's shared server: the fields a new
 * batch comes back with, per-field validation messages, code conflicts, list filters, the list
 * staying current after every kind of write, gzip compression and 404 answers. Batches get fresh
 * codes from the suite so tests can share one database; writes mostly go through the operator or
 * admin token, lists are read as chief or admin.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>

#include "api_client.hpp"

namespace ordavin::server::testing {
namespace {

class Batches : public ServerSuiteTest {};

TEST_F(Batches, CreationSetsIdStatusReceptionTimeAndBalance) {
  json body = batch_body(suite->next_code(), 0.75);
  body["volume"] = 0.5;
  body["volume_unit"] = "m3";
  body["source_department"] = "Цех №1";
  body["composition"] = "  стекло, ртуть  ";
  // The body holds 0.5 m3 with 0.75 t, so the tons that come back must be the ones sent, not
  // recomputed.
  const Reply reply = suite->api.post("accounting/batches", body, suite->token("operator"));
  ASSERT_EQ(reply.status, 201) << reply.raw;
  const json& batch = reply.body;
  EXPECT_GT(batch["id"].get<int>(), 0);
  EXPECT_EQ(batch["code"], body["code"]);
  EXPECT_EQ(batch["status"], "accepted");
  EXPECT_TRUE(std::regex_match(batch["received_at"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << batch["received_at"];
  EXPECT_EQ(batch["volume"], 0.5);
  EXPECT_EQ(batch["volume_unit"], "m3");
  EXPECT_EQ(batch["volume_tons"], 0.75);
  // A new batch has processed and disposed tons at zero, so all 0.75 t remain.
  EXPECT_EQ(batch["processed_tons"], 0.0);
  EXPECT_EQ(batch["disposed_tons"], 0.0);
  EXPECT_EQ(batch["remaining_tons"], 0.75);
  EXPECT_EQ(batch["storage_deadline_hours"], 48);
  EXPECT_EQ(batch["source_department"], "Цех №1");
  // The composition comes back with its leading and trailing blanks trimmed.
  EXPECT_EQ(batch["composition"], "стекло, ртуть");
  // An organization that was never given comes back as null.
  EXPECT_TRUE(batch["organization_id"].is_null());
  EXPECT_EQ(batch["documents"], json::array());
}

TEST_F(Batches, OptionalFieldsMayBeLeftOut) {
  json body = batch_body(suite->next_code());
  // With the tons left out, the server derives them from the volume: 250 kg gives 0.25 t.
  body.erase("volume_tons");
  body["volume"] = 250;
  body["volume_unit"] = "kg";
  const Reply reply = suite->api.post("accounting/batches", body, suite->token("operator"));
  ASSERT_EQ(reply.status, 201) << reply.raw;
  EXPECT_EQ(reply.body["volume_tons"], 0.25);
  EXPECT_TRUE(reply.body["source_department"].is_null());
  EXPECT_TRUE(reply.body["composition"].is_null());
}

TEST_F(Batches, RepeatedCodeIsAConflict) {
  const json first = suite->create_batch();
  const std::string code = first["code"];
  // The blanks around the code are trimmed before the check, so this matches the existing code and
  // gets 409.
  const Reply again = suite->api.post("accounting/batches", batch_body("  " + code + " "),
                                      suite->token("operator"));
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["detail"], "Партия с кодом " + code + " уже существует");
}

// `count` Cyrillic letters: two bytes each in UTF-8.
std::string cyrillic(std::size_t count) {
  std::string text;
  // Each letter adds two bytes, so 64 letters are 128 bytes while the limit counts 64 characters.
  for (std::size_t i = 0; i < count; ++i) text += "Ж";
  return text;
}

TEST_F(Batches, LengthsAreCountedInCharacters) {
  // Exactly at both limits, 64 characters of code and 2000 of composition, which must still be
  // accepted.
  json body = batch_body(cyrillic(64));
  body["composition"] = cyrillic(2000);
  const Reply reply = suite->api.post("accounting/batches", body, suite->token("operator"));
  ASSERT_EQ(reply.status, 201) << reply.raw.substr(0, 300);
  EXPECT_EQ(reply.body["code"], cyrillic(64));
}

TEST_F(Batches, InvalidBodiesAreRefusedWithFieldMessages) {
  const struct {
    const char* what;
    json change;  // merged into a valid body; null values remove the key
    const char* field;
    const char* msg;
  } cases[] = {
      {.what = "missing code",
       .change = {{"code", nullptr}},
       .field = "code",
       .msg = "Код партии: обязательное поле"},
      {.what = "blank code",
       .change = {{"code", "   "}},
       .field = "code",
       .msg = "Код партии: не может быть пустым"},
      {.what = "code as number",
       .change = {{"code", 17}},
       .field = "code",
       .msg = "Код партии: ожидается текст"},
      {.what = "code of 65 letters",
       .change = {{"code", cyrillic(65)}},
       .field = "code",
       .msg = "Код партии: не длиннее 64 символов"},
      {.what = "blank name",
       .change = {{"name", "  "}},
       .field = "name",
       .msg = "Наименование: не может быть пустым"},
      {.what = "empty FKKO code",
       .change = {{"fkko_code", ""}},
       .field = "fkko_code",
       .msg = "Код ФККО: не может быть пустым"},
      {.what = "composition of 2001 letters",
       .change = {{"composition", cyrillic(2001)}},
       .field = "composition",
       .msg = "Состав отходов: не длиннее 2000 символов"},
      {.what = "volume as text",
       .change = {{"volume", "1,5"}},
       .field = "volume",
       .msg = "Объём: ожидается число"},
      {.what = "zero volume",
       .change = {{"volume", 0}},
       .field = "volume",
       .msg = "Объём: должен быть больше 0"},
      {.what = "unknown unit",
       .change = {{"volume_unit", "pud"}},
       .field = "volume_unit",
       .msg = "Единица объёма: допустимы t, kg, m3, l"},
      {.what = "class 6",
       .change = {{"hazard_class", 6}},
       .field = "hazard_class",
       .msg = "Класс опасности: допустимы значения от 1 до 5"},
      {.what = "class 2.5",
       .change = {{"hazard_class", 2.5}},
       .field = "hazard_class",
       .msg = "Класс опасности: ожидается целое число"},
      {.what = "negative deadline",
       .change = {{"storage_deadline_hours", -5}},
       .field = "storage_deadline_hours",
       .msg = "Срок хранения (ч): не может быть отрицательным"},
      {.what = "tons disagree with volume",
       .change = {{"volume_tons", 2.0}},
       .field = "volume_tons",
       .msg = "Объём в тоннах: не соответствует объёму и единице (ожидается 1.000)"},
      {.what = "unknown organization",
       .change = {{"organization_id", 999999}},
       .field = "organization_id",
       .msg = "organization_id: организация не найдена"},
  };
  for (const auto& c : cases) {
    json body = batch_body(suite->next_code());
    // JSON merge patch: a null value removes the key, any other value replaces it.
    body.merge_patch(c.change);
    const Reply reply = suite->api.post("accounting/batches", body, suite->token("operator"));
    ASSERT_EQ(reply.status, 422) << c.what << ": " << reply.raw;
    // Only the first detail entry is checked, since each case breaks a single field of an
    // otherwise valid body.
    const json& first = reply.body["detail"][0];
    EXPECT_EQ(first["loc"], json({"body", c.field})) << c.what;
    EXPECT_EQ(first["msg"], c.msg) << c.what;
    EXPECT_TRUE(first["type"].is_string()) << c.what;
  }
}

TEST_F(Batches, EveryProblemOfABodyIsReportedAtOnce) {
  // Every required field but the code is missing, and the given code and volume are both invalid.
  const Reply reply = suite->api.post("accounting/batches", json{{"code", ""}, {"volume", -1}},
                                      suite->token("operator"));
  ASSERT_EQ(reply.status, 422);
  const std::string text = detail_text(reply.body);
  for (const char* expected :
       {"Код партии: не может быть пустым", "Наименование: обязательное поле",
        "Объём: должен быть больше 0", "Срок хранения (ч): обязательное поле"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
  }
}

TEST_F(Batches, BodyThatIsNotAJsonObjectIsRefused) {
  // Malformed JSON, a JSON array and an empty body must all get the same 422 message.
  for (const char* body : {"{not json", "[1, 2]", ""}) {
    const Reply reply = suite->api.send_raw("POST", "accounting/batches", body, "application/json",
                                            suite->token("operator"));
    EXPECT_EQ(reply.status, 422) << body;
    EXPECT_EQ(detail_text(reply.body), "Тело запроса должно быть объектом JSON") << body;
  }
}

TEST_F(Batches, ListFiltersByStatusDateAndDepartment) {
  const json in_workshop = suite->create_batch(1.0, {{"source_department", "Склад ГСМ"}});
  const json other = suite->create_batch();
  const std::string ecologist = suite->token("ecologist");
  // Rejecting the second batch gives the two batches different statuses for the status filter.
  ASSERT_EQ(suite->api
                .patch("accounting/batches/" + std::to_string(other["id"].get<int>()) + "/reject",
                       json{{"reason", "Не тот цех"}}, ecologist)
                .status,
            200);
  // The first ten characters of received_at are the date, YYYY-MM-DD, which the date filters take.
  const std::string today = in_workshop["received_at"].get<std::string>().substr(0, 10);
  auto codes = [&](const std::string& query) {
    const Reply reply = suite->api.get("accounting/batches" + query, suite->token("chief"));
    // EXPECT, not ASSERT, since this lambda returns a value.
    EXPECT_EQ(reply.status, 200) << query << ": " << reply.raw;
    std::set<std::string> found;
    for (const auto& batch : reply.body) found.insert(batch["code"].get<std::string>());
    return found;
  };
  const std::string a = in_workshop["code"];
  const std::string b = other["code"];
  const struct {
    std::string query;
    bool has_a;
    bool has_b;
  } cases[] = {
      {.query = "", .has_a = true, .has_b = true},
      {.query = "?status=accepted", .has_a = true, .has_b = false},
      {.query = "?status=REJECTED", .has_a = false, .has_b = true},
      {.query = "?source_department=%D0%A1%D0%BA%D0%BB%D0%B0%D0%B4%20%D0%93%D0%A1%D0%9C",
       .has_a = true,
       .has_b = false},
      {.query = "?date_from=" + today + "&date_to=" + today, .has_a = true, .has_b = true},
      {.query = "?date_to=2000-01-01", .has_a = false, .has_b = false},
      {.query = "?date_from=2999-01-01", .has_a = false, .has_b = false},
  };
  // Each filter must keep or drop each of the two batches as its row says; the REJECTED row shows
  // the status filter ignores case.
  for (const auto& c : cases) {
    const auto found = codes(c.query);
    EXPECT_EQ(found.contains(a), c.has_a) << c.query;
    EXPECT_EQ(found.contains(b), c.has_b) << c.query;
  }
}

// The list is kept per filter between writes: every kind of write must show in the next read.
TEST_F(Batches, ListShowsEveryAnsweredWrite) {
  const std::string admin = suite->token("admin");
  const auto listed = [&](const json& batch, const std::string& query = "") {
    // Returns the entry with the batch's id from the list for that query, or null when it is not
    // listed.
    for (const auto& entry : suite->api.get("accounting/batches" + query, admin).body) {
      if (entry["id"] == batch["id"]) return entry;
    }
    return json(nullptr);
  };
  const auto path = [](const json& batch, const std::string& rest) {
    return "accounting/batches/" + std::to_string(batch["id"].get<int>()) + "/" + rest;
  };
  // Reads the accepted list once before any write, so a stale copy kept for that filter would show
  // in the reads below.
  listed(json{{"id", 0}}, "?status=accepted");
  const json first = suite->create_batch(1.0);
  const json second = suite->create_batch(1.0);
  EXPECT_EQ(listed(first, "?status=accepted")["status"], "accepted");

  ASSERT_EQ(suite->api
                .patch(path(first, "classify"),
                       json{{"hazard_class", 2}, {"classification_note", "по паспорту"}}, admin)
                .status,
            200);
  EXPECT_EQ(listed(first)["status"], "classified");
  // Once classified, the batch must drop out of the accepted list that was read before.
  EXPECT_EQ(listed(first, "?status=accepted"), nullptr);

  ASSERT_EQ(suite->api
                .post("accounting/operations",
                      json{{"batch_id", second["id"]},
                           {"operation_type", "disposal"},
                           {"quantity_tons", 0.25},
                           {"organization_id", suite->organization_id()}},
                      admin)
                .status,
            201);
  // 1.0 t less the 0.25 t disposed leaves 0.75 t.
  EXPECT_EQ(listed(second)["remaining_tons"], 0.75);

  ASSERT_EQ(suite->api
                .upload(path(second, "documents"),
                        {{"document_type", "act", "", ""},
                         {"file", "bytes", "act.pdf", "application/pdf"}},
                        admin)
                .status,
            201);
  // An uploaded document must show in the batch's listed documents.
  EXPECT_EQ(listed(second)["documents"].size(), 1U);
}

std::string gunzip(const std::string& packed) {
  z_stream stream{};
  // A window of 15 plus 16 tells zlib to expect a gzip header.
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char buffer[16384];
  int result = Z_OK;
  // Inflates chunk by chunk until zlib stops returning Z_OK; a clean end must then be
  // Z_STREAM_END.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  EXPECT_EQ(result, Z_STREAM_END);
  return out;
}

TEST_F(Batches, ListIsCompressedForClientsThatAcceptIt) {
  // Twenty extra batches make the list long enough for the size check below.
  for (int i = 0; i < 20; ++i) suite->create_batch();
  httplib::Client client("127.0.0.1", suite->api.port());
  // Keeps the client from unpacking answers, so the test sees the bytes the server sent.
  client.set_decompress(false);
  const auto get = [&](const std::string& accept) {
    return client.Get(
        "/api/v1/accounting/batches",
        {{"Authorization", "Bearer " + suite->token("chief")}, {"Accept-Encoding", accept}});
  };
  const auto plain = get("identity");
  ASSERT_TRUE(plain && plain->status == 200);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  // A plain gzip, a list that prefers br but also takes gzip, and a wildcard must all get a gzip
  // answer.
  for (const char* accept : {"gzip", "br;q=1.0, gzip;q=0.8", "*"}) {
    const auto packed = get(accept);
    ASSERT_TRUE(packed && packed->status == 200) << accept;
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip") << accept;
    // The packed list must be under a quarter of the plain one and unpack to exactly it.
    EXPECT_LT(packed->body.size(), plain->body.size() / 4) << accept;
    EXPECT_EQ(gunzip(packed->body), plain->body) << accept;
  }
  // A quality of zero refuses gzip, so the answer must go out uncompressed.
  EXPECT_FALSE(get("gzip;q=0")->has_header("Content-Encoding"));
}

TEST_F(Batches, MalformedDateFilterIsRefused) {
  // A date that does not exist and a date in another format must both be refused.
  for (const char* query : {"?date_from=2026-02-30", "?date_to=14.12.2026"}) {
    const Reply reply =
        suite->api.get(std::string("accounting/batches") + query, suite->token("chief"));
    EXPECT_EQ(reply.status, 422) << query;
  }
}

TEST_F(Batches, UnknownIdsAnswer404) {
  const std::string token = suite->token("admin");
  for (const char* path :
       {"accounting/batches/999999/balance", "accounting/batches/999999/classification-history",
        "accounting/batches/99999999999999999999999/balance", "accounting/no-such-thing"}) {
    const Reply reply = suite->api.get(path, token);
    EXPECT_EQ(reply.status, 404) << path;
    EXPECT_TRUE(reply.body["detail"].is_string()) << path << ": " << reply.raw;
  }
}

}  // namespace
}  // namespace ordavin::server::testing
