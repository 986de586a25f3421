import { FileDown, Search } from "lucide-react";
import { memo, useState } from "react";
import type { Batch } from "../../foundation/server/serverTypes";
import { DASH, hazardClassNumeral, STATUS_FILTER_OPTIONS } from "../../foundation/vocabulary";
import { Button } from "../../foundation/widgets/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../foundation/widgets/Card";
import { ResetButton } from "../../foundation/widgets/ResetButton";
import { StatusBadge } from "../../foundation/widgets/StatusBadge";
import { TableHead, type ColumnHead } from "../../foundation/widgets/TableHead";
import {
  BATCH_REPORT_BASE_NAME,
  BATCH_REPORT_HEADERS,
  batchReportOptions,
  batchReportRows,
  formatDayMonthYear,
  NO_FILTER,
  tonsText,
  type BatchReportFilter,
} from "../batchReport";
import { ExportFormatDialog } from "../export/ExportFormatDialog";
import { ExportStatus } from "../export/ExportStatus";
import { useReportExport } from "../export/useReportExport";
import type { ExportFormatId } from "../reportFormats";

interface BatchReportCardProps {
  selection: readonly Batch[];
  filter: BatchReportFilter;
  onFilterChange: (filter: BatchReportFilter) => void;
  /** Called when an export has ended, whatever its outcome. */
  onExportEnded: () => void;
}

const BATCH_REPORT_COLUMNS: readonly ColumnHead[] = [
  { header: "Код" },
  { header: "Название" },
  { header: "ФККО" },
  { header: "Кл." },
  { header: "Статус" },
  { header: "Дата" },
  { header: "т", headerClassName: "numeric" },
  { header: "Подразделение" },
];

function BatchRow({ batch }: { batch: Batch }) {
  return (
    <tr>
      <td className="batch-report-code">{batch.code}</td>
      <td>{batch.name}</td>
      <td className="mono">{batch.fkko_code}</td>
      <td>{hazardClassNumeral(batch.hazard_class)}</td>
      <td>
        <StatusBadge status={batch.status} />
      </td>
      <td className="nowrap">{formatDayMonthYear(batch.received_at)}</td>
      <td className="numeric">{tonsText(batch.volume_tons)}</td>
      <td>{batch.source_department || DASH}</td>
    </tr>
  );
}

/**
 * The selected batches. Kept apart from the card so that the progress of an export, which
 * changes many times a second, does not draw a register of thousands of rows again.
 */
const BatchTable = memo(function BatchTable({ selection }: { selection: readonly Batch[] }) {
  return (
    <div className="batch-report-scroll">
      <table className="table-ref batch-report-table">
        <TableHead columns={BATCH_REPORT_COLUMNS} />
        <tbody>
          {selection.map((batch) => (
            <BatchRow key={batch.id} batch={batch} />
          ))}
        </tbody>
      </table>
    </div>
  );
});

/** The batch register report: filters, the selected batches and their export. */
export function BatchReportCard({
  selection,
  filter,
  onFilterChange,
  onExportEnded,
}: BatchReportCardProps) {
  const [dialogOpen, setDialogOpen] = useState(false);
  const { result, progress, startExport } = useReportExport(onExportEnded);
  const set = (change: Partial<BatchReportFilter>) => onFilterChange({ ...filter, ...change });

  const exportAs = (format: ExportFormatId) => {
    void startExport(format, {
      baseName: BATCH_REPORT_BASE_NAME,
      headers: BATCH_REPORT_HEADERS,
      rows: batchReportRows(selection),
      options: batchReportOptions(filter),
    });
  };

  return (
    <Card className="batch-report">
      <CardHeader className="reports-card-header">
        <CardTitle>Отчёт по партиям</CardTitle>
        <div className="batch-report-actions">
          <Button size="sm" onClick={() => setDialogOpen(true)}>
            <FileDown size={14} aria-hidden="true" />
            Экспорт и загрузка на сервер
          </Button>
          <ExportStatus result={result} progress={progress} />
        </div>
      </CardHeader>
      <CardContent className="batch-report-content">
        <div className="batch-report-filters">
          <select
            className="input-ref"
            aria-label="Статус"
            value={filter.status}
            onChange={(event) => set({ status: event.target.value })}
          >
            {STATUS_FILTER_OPTIONS.map((option) => (
              <option key={option}>{option}</option>
            ))}
          </select>
          <input
            type="date"
            className="input-ref"
            aria-label="С даты"
            value={filter.dateFrom}
            onChange={(event) => set({ dateFrom: event.target.value })}
          />
          <input
            type="date"
            className="input-ref"
            aria-label="По дату"
            value={filter.dateTo}
            onChange={(event) => set({ dateTo: event.target.value })}
          />
          <div className="batch-report-search">
            <Search className="input-icon" size={16} aria-hidden="true" />
            <input
              type="search"
              className="input-ref input-ref-with-icon"
              aria-label="Поиск по партиям отчёта"
              placeholder="Поиск..."
              value={filter.search}
              onChange={(event) => set({ search: event.target.value })}
            />
          </div>
          <ResetButton onClick={() => onFilterChange(NO_FILTER)} />
        </div>
        <BatchTable selection={selection} />
      </CardContent>
      <ExportFormatDialog
        open={dialogOpen}
        onClose={() => setDialogOpen(false)}
        onChoose={exportAs}
      />
    </Card>
  );
}
