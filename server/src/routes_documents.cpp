/*
 * Attaches uploaded files to a batch and serves them back. upload_document validates the multipart
 * form and saves the bytes through call.context.files. It then records a batch_documents row
 * inside call.write, and removes the saved copy when that row is not written. download_document
 * looks the row up by document id and batch id together, and lets stored_file_answer read the
 * file.
 */
#include "batch_records.hpp"
#include "clock_text.hpp"
#include "routes.hpp"
#include "upload_form.hpp"

namespace ordavin::server {

namespace {

Outcome upload_document(Call& call) {
  const auto batch_id = call.path_id(1);
  // The batch is checked before the form is read, so an unknown batch answers 404 whatever the
  // body holds.
  if (!batch_id || !batch_exists(call.db, *batch_id)) return fail(404, "Партия не найдена");
  FieldErrors errors;
  UploadForm form(call.body, errors);
  if (auto not_form = form.check_is_form()) return std::unexpected(*not_form);
  const auto type =
      form.text("document_type", "Тип документа", Presence::required, max_type_length);
  const auto file = form.file("file");
  // Missing or invalid fields are reported together; the size limit is checked only once the form
  // is otherwise valid.
  if (!errors.empty() || !type || !file) return std::unexpected(errors.failure());
  if (auto too_large = UploadForm::check_size(*file, BodyKind::upload))
    return std::unexpected(*too_large);

  // The file is stored before the transaction so that the write lock is not held during disk
  // I/O; it is removed again when the record is not committed.
  auto stored = call.context.files.save(*file->bytes);
  // A storage failure is thrown rather than returned as a field error.
  if (!stored) throw std::runtime_error("cannot store an upload: " + stored.error());
  auto written = call.write([&]() -> Outcome {
    const std::string created_at = iso_local_time(now_epoch_seconds());
    // The size is bound as std::int64_t for the INTEGER column, and created_at is computed once so
    // the row and the answer carry the same value.
    call.db
        .query(
            "INSERT INTO batch_documents (batch_id, document_type, file_name, stored_name, size, "
            "created_at, user_id) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind(*batch_id, *type, file->file_name, *stored,
              static_cast<std::int64_t>(file->bytes->size()), created_at, call.signed_in_user().id)
        .run();
    return Answer{201, json{{"id", call.db.last_insert_id()},
                            {"batch_id", *batch_id},
                            {"document_type", *type},
                            {"file_name", file->file_name},
                            {"size", file->bytes->size()},
                            {"created_at", created_at}}};
  });
  // After a replayed or failed write, no new row names this stored copy, so the copy is deleted to
  // leave no orphan file.
  if (written.replayed || !written.outcome) call.context.files.remove(*stored);
  return written.outcome;
}

Outcome download_document(Call& call) {
  const auto batch_id = call.path_id(1);
  const auto document_id = call.path_id(2);
  if (!batch_id || !document_id) return fail(404, "Документ не найден");
  // Matching on both ids makes a document requested under another batch answer 404.
  auto row = call.db.query(
      "SELECT stored_name, file_name FROM batch_documents WHERE id = ? AND batch_id = ?");
  row.bind(*document_id, *batch_id);
  return stored_file_answer(call, std::move(row), "Документ не найден", "document");
}

}  // namespace

void add_document_routes(Router& router) {
  router.post(R"(accounting/batches/(\d+)/documents)", Right::read, upload_document,
              BodyKind::upload);
  router.get(R"(accounting/batches/(\d+)/documents/(\d+)/download)", Right::read,
             download_document);
}

}  // namespace ordavin::server
