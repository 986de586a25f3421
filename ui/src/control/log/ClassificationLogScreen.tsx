import { useDeferredValue, useMemo, useState } from "react";
import { DASH } from "../../foundation/vocabulary";
import { useDataLoader } from "../../foundation/data/useDataLoader";
import { Button } from "../../foundation/widgets/Button";
import { Card } from "../../foundation/widgets/Card";
import { SearchField } from "../../foundation/widgets/SearchField";
import { Skeleton } from "../../foundation/widgets/Skeleton";
import {
  ExportFormatDialog,
  ExportStatus,
  useReportExport,
  type ExportFormatId,
} from "../../reports";
import {
  collectClassificationLog,
  LOG_EXPORT_BASE_NAME,
  LOG_EXPORT_HEADERS,
  logExportRows,
  logExportTitle,
  searchLog,
  type ClassificationLogRow,
} from "../classificationLog";

interface ClassificationLogScreenProps {
  refreshCounter: number;
  isActive: boolean;
  /** Where the rows come from; gathered from the server by default. */
  collect?: () => Promise<ClassificationLogRow[]>;
}

/**
 * Every recorded classification decision across the batches, newest first. The log is gathered
 * with one request per batch, so it loads only while its tab is in front.
 */
export function ClassificationLogScreen({
  refreshCounter,
  isActive,
  collect = collectClassificationLog,
}: ClassificationLogScreenProps) {
  const { data, loading, refreshing } = useDataLoader(collect, [refreshCounter], isActive);
  const [query, setQuery] = useState("");
  const deferredQuery = useDeferredValue(query);
  const rows = useMemo(() => searchLog(data ?? [], deferredQuery), [data, deferredQuery]);
  const [dialogOpen, setDialogOpen] = useState(false);
  const { result, progress, startExport } = useReportExport();

  // The log is filed with the classification reports; the rows are the ones shown after the search.
  const exportAs = (format: ExportFormatId) => {
    void startExport(format, {
      baseName: LOG_EXPORT_BASE_NAME,
      headers: [...LOG_EXPORT_HEADERS],
      rows: logExportRows(rows),
      options: { batchesReport: false, title: logExportTitle(), uploadToServer: true },
    });
  };

  if (loading) {
    return <Skeleton className="skeleton-screen" aria-label="Загрузка журнала" />;
  }

  return (
    <div className="control-screen log-screen" data-refreshing={refreshing}>
      <Card className="control-card log-card">
        <div className="control-head">
          <div className="log-title-row">
            <h2 className="control-title">
              Журнал классификации ({rows.length})
              {refreshing && <span className="refresh-indicator" aria-label="Обновление" />}
            </h2>
            <div className="log-export">
              <Button variant="secondary" size="sm" onClick={() => setDialogOpen(true)}>
                Экспорт
              </Button>
              <ExportStatus result={result} progress={progress} />
            </div>
          </div>
          <SearchField
            className="control-search"
            label="Поиск в журнале"
            placeholder="Поиск по партии, названию, примечанию..."
            query={query}
            onQueryChange={setQuery}
          />
        </div>
        <div className="control-table-wrap log-table-scroll">
          <table className="table-ref control-table log-table">
            <thead>
              <tr>
                <th scope="col">Партия</th>
                <th scope="col">Дата</th>
                <th scope="col">Тип</th>
                <th scope="col">Было → Стало</th>
                <th scope="col">Примечание</th>
                <th scope="col">Пользователь</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row, index) => (
                // Rows have no identity of their own; their order is fixed by the collection.
                <tr key={index}>
                  <td>
                    <strong className="log-batch-code">{row.batchCode}</strong>
                    <span className="log-batch-name">{row.batchName}</span>
                  </td>
                  <td className="log-date">{row.operationAt.slice(0, 16)}</td>
                  <td>{row.operationType}</td>
                  <td className="log-classes">
                    {row.oldClass} → {row.newClass}
                  </td>
                  <td>{row.notes || DASH}</td>
                  <td>{row.userName || DASH}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </Card>
      <ExportFormatDialog
        open={dialogOpen}
        onClose={() => setDialogOpen(false)}
        onChoose={exportAs}
      />
    </div>
  );
}
