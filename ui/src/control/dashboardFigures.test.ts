import { describe, expect, it } from "vitest";
import type { Batch } from "../foundation/server/serverTypes";
import { dashboardFigures } from "./dashboardFigures";

const NOW = Date.parse("2026-03-10T12:00:00Z");

function batch(id: number, status: string | null, receivedHoursAgo = 1, deadlineHours = 48): Batch {
  return {
    id,
    code: `B-${id}`,
    name: "Отход",
    status,
    received_at: new Date(NOW - receivedHoursAgo * 3600000).toISOString(),
    storage_deadline_hours: deadlineHours,
  };
}

const BATCHES: Batch[] = [
  batch(1, "accepted"),
  batch(2, "accepted"),
  batch(3, "Accepted"),
  batch(4, "classified", 100, 24),
  batch(5, null),
  batch(6, "archived"),
  batch(7, "rejected"),
];

describe("dashboardFigures", () => {
  it("works the counts out from the list when the summary is missing", () => {
    const figures = dashboardFigures(BATCHES, undefined, NOW);
    expect([figures.pending, figures.overdue, figures.total]).toEqual([2, 1, 7]);
  });

  it.each([
    [{ pending_classification_count: 0, overdue_storage_count: 0 }, [0, 0]],
    [{ pending_classification_count: 9, overdue_storage_count: 4 }, [9, 4]],
    [{ pending_classification_count: null, overdue_storage_count: 5 }, [2, 5]],
    [{ overdue_storage_count: null }, [2, 1]],
    [{}, [2, 1]],
  ])("with the summary %j pending and overdue are %j", (summary, [pending, overdue]) => {
    const figures = dashboardFigures(BATCHES, summary as never, NOW);
    expect([figures.pending, figures.overdue, figures.total]).toEqual([pending, overdue, 7]);
  });

  it("counts the eight statuses in any letter case, in their fixed order, and nothing else", () => {
    const { tiles } = dashboardFigures(BATCHES, undefined, NOW);
    expect(tiles.map((tile) => [tile.label, tile.count])).toEqual([
      ["Принят", 3],
      ["Классифицирован", 1],
      ["Подтверждён", 0],
      ["В обработке", 0],
      ["Завершён", 0],
      ["Зарегистрирован", 0],
      ["Проверен", 0],
      ["Отклонён", 1],
    ]);
  });

  it("reads zero everywhere for an empty list", () => {
    const figures = dashboardFigures([], undefined, NOW);
    expect([figures.pending, figures.overdue, figures.total]).toEqual([0, 0, 0]);
    expect(figures.tiles.every((tile) => tile.count === 0)).toBe(true);
  });
});
