import { useCallback, useEffect, useRef, useState, type ReactNode, type RefObject } from "react";

export const DEFAULT_ROW_HEIGHT = 72;
const OVERSCAN_ROWS = 8;
const FALLBACK_VIEWPORT_PX = 400;

export interface RowWindow {
  start: number;
  end: number;
}

/** Which rows to build for a scroll offset: the rows in view plus eight above and below. */
export function visibleWindow(
  rowCount: number,
  rowHeight: number,
  scrollTop: number,
  viewportHeight: number,
): RowWindow {
  const viewport = viewportHeight > 0 ? viewportHeight : FALLBACK_VIEWPORT_PX;
  const start = Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN_ROWS);
  const count = Math.ceil(viewport / rowHeight) + 2 * OVERSCAN_ROWS;
  return { start, end: Math.min(rowCount, start + count) };
}

export interface VirtualTableBodyProps {
  rowCount: number;
  columnCount: number;
  /** The element that scrolls the table. */
  scrollContainer: RefObject<HTMLElement | null>;
  rowHeight?: number;
  /** Builds the rows with the indexes from start up to, not including, end. */
  renderRows: (start: number, end: number) => ReactNode;
}

function Spacer({ height, columnCount }: { height: number; columnCount: number }) {
  if (height <= 0) return null;
  return (
    <tr className="virtual-spacer" aria-hidden="true" style={{ height }}>
      <td colSpan={columnCount} />
    </tr>
  );
}

/** A table body that builds only the rows near the visible part of a long list. */
export function VirtualTableBody({
  rowCount,
  columnCount,
  scrollContainer,
  rowHeight = DEFAULT_ROW_HEIGHT,
  renderRows,
}: VirtualTableBodyProps) {
  const [rowWindow, setRowWindow] = useState<RowWindow>({ start: 0, end: 30 });
  const frame = useRef<number | null>(null);

  const compute = useCallback(() => {
    const container = scrollContainer.current;
    const next = visibleWindow(
      rowCount,
      rowHeight,
      container?.scrollTop ?? 0,
      container?.clientHeight ?? 0,
    );
    setRowWindow((current) =>
      current.start === next.start && current.end === next.end ? current : next,
    );
  }, [scrollContainer, rowCount, rowHeight]);

  // A passive effect: an ancestor's ref is attached only after its children's layout effects.
  useEffect(() => {
    compute();
    const container = scrollContainer.current;
    if (!container) return;
    // One computation per display frame, whatever the number of scroll events.
    const onScroll = () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = requestAnimationFrame(() => {
        frame.current = null;
        compute();
      });
    };
    container.addEventListener("scroll", onScroll, { passive: true });
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(onScroll);
    resize?.observe(container);
    return () => {
      container.removeEventListener("scroll", onScroll);
      resize?.disconnect();
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
    };
  }, [compute, scrollContainer]);

  const end = Math.min(rowWindow.end, rowCount);
  const start = Math.min(rowWindow.start, end);
  return (
    <tbody>
      <Spacer height={start * rowHeight} columnCount={columnCount} />
      {end > start && renderRows(start, end)}
      <Spacer height={Math.max(0, (rowCount - end) * rowHeight)} columnCount={columnCount} />
    </tbody>
  );
}
