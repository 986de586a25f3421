import type { ReactNode } from "react";

/** What the head of a table knows of one column: enough for a table whose body is drawn by hand. */
export interface ColumnHead {
  /** The header text; also the column's key, so unique within a table. */
  header: string;
  /** The column's share of the table's width, e.g. "12%". */
  width?: string;
  /** The header cell's class, e.g. to align it with its column's numbers. */
  headerClassName?: string;
}

/** One column of a table of rows of type T. */
export interface Column<T> extends ColumnHead {
  /** The cell's text for a row; also its tooltip. */
  cell: (row: T) => string;
  className?: string;
  /** How the text is drawn, when not as it is. */
  draw?: (text: string, row: T) => ReactNode;
}

/** The column widths and the header row of a table; put the body after it, virtual or not. */
export function TableHead({ columns }: { columns: readonly ColumnHead[] }) {
  return (
    <>
      <colgroup>
        {columns.map((column) => (
          <col key={column.header} style={column.width ? { width: column.width } : undefined} />
        ))}
      </colgroup>
      <thead>
        <tr>
          {columns.map((column) => (
            <th key={column.header} scope="col" className={column.headerClassName}>
              {column.header}
            </th>
          ))}
        </tr>
      </thead>
    </>
  );
}

interface TableCellsProps<T> {
  columns: readonly Column<T>[];
  row: T;
  /** Wraps each cell's content in a block of this class, e.g. to clamp long texts. */
  contentClassName?: string;
}

/** The cells of one row, in the columns' order, each with its full text as the tooltip. */
export function TableCells<T>({ columns, row, contentClassName }: TableCellsProps<T>) {
  return columns.map((column) => {
    const text = column.cell(row);
    const content = column.draw ? column.draw(text, row) : text;
    return contentClassName === undefined ? (
      <td key={column.header} className={column.className} title={text}>
        {content}
      </td>
    ) : (
      <td key={column.header} className={column.className}>
        <div className={contentClassName} title={text}>
          {content}
        </div>
      </td>
    );
  });
}
