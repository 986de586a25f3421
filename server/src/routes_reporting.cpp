/*
 * Serves the dashboard counters and the report archive. Report uploads follow the same steps as
 * batch documents: read_report validates the form into a NewReport, and upload_report saves the
 * bytes and inserts the reports row inside call.write. It removes the saved copy when that row is
 * not written. The list, the created answer and the download all rely on the columns of
 * report_select.
 */
#include "clock_text.hpp"
#include "routes.hpp"
#include "upload_form.hpp"

namespace ordavin::server {

namespace {

Outcome dashboard(Call& call) {
  return call.read([&]() -> Outcome {
    // One statement computes all four counters through subqueries; its only parameter is the
    // current time.
    auto counts = call.db.query(
        "SELECT "
        "(SELECT COUNT(*) FROM batches WHERE status = 'accepted'), "
        "(SELECT COUNT(*) FROM batches WHERE status NOT IN ('completed', 'rejected') "
        "  AND received_epoch + storage_deadline_hours * 3600 < ?), "
        "(SELECT COUNT(*) FROM operations), "
        "(SELECT COUNT(*) FROM batches)");
    // A batch is overdue when it is neither completed nor rejected and received_epoch plus
    // storage_deadline_hours times 3600 is before now. For example, a batch received at 1000 with
    // a 24-hour deadline is overdue once now passes 87,400.
    counts.bind(now_epoch_seconds());
    counts.step();
    // pending_classification_count counts accepted batches, the only status from which decide lets
    // a batch be classified or rejected.
    return Answer{200, json{{"pending_classification_count", counts.integer(0)},
                            {"overdue_storage_count", counts.integer(1)},
                            {"operations_count", counts.integer(2)},
                            {"batches_count", counts.integer(3)}}};
  });
}

// Column indexes follow report_select; date_from and date_to are null when the report was uploaded
// without them.
json report_json(const Statement& row) {
  return json{{"id", row.integer(0)},
              {"title", row.text(1)},
              {"file_name", row.text(2)},
              {"report_type", row.text(3)},
              {"size", row.integer(4)},
              {"created_at", row.text(5)},
              {"date_from", or_null(row.optional_text(6))},
              {"date_to", or_null(row.optional_text(7))}};
}

const std::string report_select =
    "SELECT id, title, file_name, report_type, size, created_at, date_from, date_to FROM reports ";

Outcome list_reports(Call& call) {
  return call.read([&]() -> Outcome {
    // Highest id first, so the newest report comes first.
    auto rows = call.db.query(report_select + "ORDER BY id DESC");
    json list = json::array();
    while (rows.step()) list.push_back(report_json(rows));
    return Answer{200, std::move(list)};
  });
}

struct NewReport {
  std::string report_type;
  std::string title;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  UploadedFile file;
};

// All fields are read and both dates checked before the function fails, so one answer lists every
// problem. The BodyKind::report size limit is checked only for a form that is otherwise valid.
std::expected<NewReport, Failure> read_report(const RequestBody& body) {
  FieldErrors errors;
  UploadForm form(body, errors);
  if (auto not_form = form.check_is_form()) return std::unexpected(*not_form);
  auto type = form.text("report_type", "Тип отчёта", Presence::required, max_type_length);
  auto title = form.text("title", "Название", Presence::optional, max_note_length);
  auto date_from = form.text("date_from", "date_from", Presence::optional, max_type_length);
  auto date_to = form.text("date_to", "date_to", Presence::optional, max_type_length);
  check_date(errors, "date_from", date_from);
  check_date(errors, "date_to", date_to);
  auto file = form.file("file");
  if (!errors.empty() || !type || !file) return std::unexpected(errors.failure());
  if (auto too_large = UploadForm::check_size(*file, BodyKind::report))
    return std::unexpected(*too_large);
  // A report without a title is listed under its file name.
  return NewReport{.report_type = *type,
                   .title = title.value_or(file->file_name),
                   .date_from = date_from,
                   .date_to = date_to,
                   .file = *file};
}

Outcome upload_report(Call& call) {
  auto report = read_report(call.body);
  if (!report) return std::unexpected(report.error());
  auto stored = call.context.files.save(*report->file.bytes);
  // A storage failure is thrown rather than reported as a field error.
  if (!stored) throw std::runtime_error("cannot store an upload: " + stored.error());
  auto written = call.write([&]() -> Outcome {
    call.db
        .query(
            "INSERT INTO reports (title, file_name, report_type, stored_name, size, created_at, "
            "date_from, date_to, user_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(report->title, report->file.file_name, report->report_type, *stored,
              static_cast<std::int64_t>(report->file.bytes->size()),
              iso_local_time(now_epoch_seconds()), report->date_from, report->date_to,
              call.signed_in_user().id)
        .run();
    // Read back through report_select, so the created answer has the same shape as the list
    // entries.
    auto row = call.db.query(report_select + "WHERE id = ?");
    row.bind(call.db.last_insert_id());
    row.step();
    return Answer{201, report_json(row)};
  });
  // After a replayed or failed write, no new row names this stored copy, so the copy is deleted.
  if (written.replayed || !written.outcome) call.context.files.remove(*stored);
  return written.outcome;
}

Outcome download_report(Call& call) {
  const auto id = call.path_id(1);
  if (!id) return fail(404, "Отчёт не найден");
  auto row = call.db.query("SELECT stored_name, file_name FROM reports WHERE id = ?");
  row.bind(*id);
  return stored_file_answer(call, std::move(row), "Отчёт не найден", "report");
}

}  // namespace

void add_reporting_routes(Router& router) {
  router.get("reporting/dashboard", Right::read, dashboard);
  // The report archive needs Right::reports, while the dashboard needs only Right::read.
  router.get("reporting/reports", Right::reports, list_reports);
  router.post("reporting/reports", Right::reports, upload_report, BodyKind::report);
  router.get(R"(reporting/reports/(\d+)/download)", Right::reports, download_report);
}

}  // namespace ordavin::server
