import { useMemo } from "react";
import { useDataLoader } from "../../foundation/data/useDataLoader";
import { fetchBatches, fetchDashboard } from "../../foundation/server/serverFacade";
import type { Batch, DashboardSummary } from "../../foundation/server/serverTypes";
import { canClassify, type TabKey } from "../../foundation/session/roles";
import { useAuth } from "../../foundation/session/useAuth";
import { Card } from "../../foundation/widgets/Card";
import { Skeleton } from "../../foundation/widgets/Skeleton";
import { dashboardFigures } from "../dashboardFigures";

interface DashboardData {
  batches: Batch[];
  summary: DashboardSummary | undefined;
}

/** The batch list and the server's summary together; a failed summary counts as missing. */
async function loadDashboard(): Promise<DashboardData> {
  const [batches, summary] = await Promise.all([
    fetchBatches(),
    fetchDashboard().catch(() => undefined),
  ]);
  return { batches: Array.isArray(batches) ? batches : [], summary };
}

interface FigureCardProps {
  title: string;
  figure: number;
  tone: "accent" | "danger" | "plain";
  /** Opens the card's tab; a card without it is not a shortcut. */
  onOpen?: () => void;
}

function FigureCard({ title, figure, tone, onOpen }: FigureCardProps) {
  const body = (
    <>
      <span className="figure-title">{title}</span>
      <span className="figure-value" data-tone={tone}>
        {figure}
      </span>
    </>
  );
  if (!onOpen) {
    return <div className="card figure-card">{body}</div>;
  }
  return (
    <button type="button" className="card card-hover figure-card" onClick={onOpen}>
      {body}
    </button>
  );
}

interface DashboardScreenProps {
  refreshCounter: number;
  openTab: (key: TabKey) => void;
}

/** The state of the batches at a glance, with shortcuts to the screens that act on it. */
export function DashboardScreen({ refreshCounter, openTab }: DashboardScreenProps) {
  const { user } = useAuth();
  const opensQueue = canClassify(user?.role ?? "");
  const { data, loading, refreshing } = useDataLoader(loadDashboard, [refreshCounter]);
  const figures = useMemo(() => dashboardFigures(data?.batches ?? [], data?.summary), [data]);

  if (loading) {
    return <Skeleton className="skeleton-screen" aria-label="Загрузка обзора" />;
  }

  return (
    <div className="dashboard" data-refreshing={refreshing}>
      <section className="dashboard-banner">
        <p className="dashboard-caption">Ordavin</p>
        <h2 className="dashboard-heading">
          Панель управления отходами
          {refreshing && <span className="refresh-indicator" aria-label="Обновление" />}
        </h2>
      </section>
      <div className="dashboard-figures">
        <FigureCard
          title="Очередь классификации"
          figure={figures.pending}
          tone="accent"
          onOpen={opensQueue ? () => openTab("control") : undefined}
        />
        <FigureCard
          title="Просрочено хранение"
          figure={figures.overdue}
          tone="danger"
          onOpen={() => openTab("history")}
        />
        <FigureCard
          title="Всего партий"
          figure={figures.total}
          tone="plain"
          onOpen={() => openTab("reports")}
        />
      </div>
      <Card className="dashboard-statuses">
        <h3 className="control-title">По статусам</h3>
        <ul className="status-tiles">
          {figures.tiles.map((tile) => (
            <li key={tile.code} className="surface-muted status-tile" data-status={tile.code}>
              <span className="status-tile-label">{tile.label}</span>
              <span className="status-tile-count">{tile.count}</span>
            </li>
          ))}
        </ul>
      </Card>
    </div>
  );
}
