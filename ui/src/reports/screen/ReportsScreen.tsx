import { clsx } from "clsx";
import { useMemo, useState } from "react";
import { Card } from "../../foundation/widgets/Card";
import { Skeleton } from "../../foundation/widgets/Skeleton";
import {
  batchReportTotals,
  NO_FILTER,
  selectBatches,
  type BatchReportFilter,
} from "../batchReport";
import { BatchReportCard } from "./BatchReportCard";
import { StoredReportsCard } from "./StoredReportsCard";
import { useReportsData } from "./useReportsData";

function TotalCard({ title, value }: { title: string; value: string | number }) {
  return (
    <Card className="report-total">
      <span className="report-total-title">{title}</span>
      <span className="report-total-value">{value}</span>
    </Card>
  );
}

/**
 * The reports screen: the batch register narrowed by status, period and text, with its totals
 * and export, and the reports stored on the server with their downloads.
 */
export function ReportsScreen({ refreshCounter }: { refreshCounter: number }) {
  const [exportsEnded, setExportsEnded] = useState(0);
  const { data, loading, refreshing } = useReportsData(refreshCounter, exportsEnded);
  const [filter, setFilter] = useState<BatchReportFilter>(NO_FILTER);

  const batches = data?.batches;
  const selection = useMemo(() => selectBatches(batches ?? [], filter), [batches, filter]);
  const totals = batchReportTotals(selection, data?.summary);

  if (loading) return <Skeleton className="reports-skeleton" aria-label="Загрузка отчётов" />;
  return (
    <section
      className={clsx("reports-screen", refreshing && "is-refreshing")}
      aria-label="Отчёты"
      aria-busy={refreshing}
    >
      <div className="report-totals">
        <TotalCard title="Партий" value={totals.batches} />
        <TotalCard title="Объём, т" value={totals.volumeTons} />
        <TotalCard title="Операций" value={totals.operations} />
      </div>
      <BatchReportCard
        selection={selection}
        filter={filter}
        onFilterChange={setFilter}
        onExportEnded={() => setExportsEnded((count) => count + 1)}
      />
      <StoredReportsCard reports={data?.reports ?? []} />
    </section>
  );
}
