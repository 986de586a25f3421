import { Download } from "lucide-react";
import { useState } from "react";
import { invokeCommand } from "../../foundation/server/invokeCommand";
import { downloadReport } from "../../foundation/server/serverFacade";
import { Button } from "../../foundation/widgets/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../foundation/widgets/Card";
import {
  downloadedText,
  downloadFailureText,
  storedReportDetails,
  storedReportName,
  type StoredReportEntry,
} from "../storedReports";

/** Fetches a stored report into the reports folder and opens it with its application. */
async function downloadAndOpen(report: StoredReportEntry): Promise<string> {
  try {
    const path = await downloadReport(report.id, report.file_name || null);
    await invokeCommand("open_document", { path });
    return downloadedText(report);
  } catch (failure) {
    return downloadFailureText(failure);
  }
}

/** The reports stored on the server, each with its download button. */
export function StoredReportsCard({ reports }: { reports: readonly StoredReportEntry[] }) {
  const [line, setLine] = useState("");

  const download = async (report: StoredReportEntry) => {
    setLine("");
    setLine(await downloadAndOpen(report));
  };

  return (
    <Card className="stored-reports">
      <CardHeader className="reports-card-header">
        <CardTitle>Отчёты на сервере ({reports.length})</CardTitle>
        {line && (
          <p className="stored-reports-line" role="status">
            {line}
          </p>
        )}
      </CardHeader>
      <CardContent>
        {reports.length === 0 ? (
          <p className="stored-reports-empty">
            Сохранённых отчётов пока нет. Экспортируйте таблицу — файл уйдёт на сервер.
          </p>
        ) : (
          <ul className="stored-reports-list" aria-label="Отчёты на сервере">
            {reports.map((report) => (
              <li key={report.id} className="stored-report">
                <div className="stored-report-text">
                  <span className="stored-report-name">{storedReportName(report)}</span>
                  <span className="stored-report-details">{storedReportDetails(report)}</span>
                </div>
                <Button
                  variant="secondary"
                  size="sm"
                  aria-label={`Скачать ${storedReportName(report)}`}
                  onClick={() => void download(report)}
                >
                  <Download size={14} aria-hidden="true" />
                  Скачать
                </Button>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}
