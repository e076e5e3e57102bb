// The parts of the list table (data-table.tsx): its heading row, the rows standing in while
// there are none, and the cells of one row.
import { ArrowDown, ArrowUp } from "lucide-react";
import { useEffect, useRef, type ReactNode } from "react";
import { cn } from "../../lib/cn";
import type { SortState } from "../../lib/table";
import type { Column } from "./data-table";

/** The heading row of the list table: the selection box, then one heading per column; a
 * sortable column's heading is a button that reports its column. */
export function TableHead<T>({
  columns,
  sort,
  onSort,
  heading,
  fixedLayout,
}: {
  columns: ReadonlyArray<Column<T>>;
  sort: SortState | null;
  onSort: (column: string) => void;
  /** The heading checkbox's state; absent without selection. */
  heading?: { state: "all" | "some" | "none"; disabled: boolean; onToggle: () => void };
  fixedLayout: boolean;
}) {
  const box = useRef<HTMLInputElement>(null);
  const state = heading?.state;
  useEffect(() => {
    if (box.current) box.current.indeterminate = state === "some";
  }, [state]);
  return (
    <thead className="sticky top-0 z-10 bg-background shadow-[0_1px_0_hsl(var(--border))]">
      <tr>
        {heading && (
          <th className="w-10 px-2 py-2 text-left lg:px-3" style={fixedLayout ? { width: "2.75rem" } : undefined}>
            <input
              ref={box}
              type="checkbox"
              aria-label="Alle angezeigten auswählen"
              className="h-4 w-4 align-middle"
              checked={heading.state === "all"}
              disabled={heading.disabled}
              onChange={heading.onToggle}
            />
          </th>
        )}
        {columns.map((c) => {
          const active = sort?.column === c.id;
          return (
            <th
              key={c.id}
              scope="col"
              aria-sort={active ? (sort!.direction === "asc" ? "ascending" : "descending") : undefined}
              style={c.width ? { width: c.width } : undefined}
              className={cn("h-10 px-2 text-left align-middle font-medium text-muted-foreground lg:px-3", c.className)}
            >
              {c.sortValue ? (
                <button
                  type="button"
                  className="-mx-1 inline-flex items-center gap-1 rounded px-1 py-1 hover:text-foreground focus:outline-none focus-visible:ring-2 focus-visible:ring-ring"
                  onClick={() => onSort(c.id)}
                >
                  {c.header}
                  {active &&
                    (sort!.direction === "asc" ? (
                      <ArrowUp className="h-3.5 w-3.5" aria-label="aufsteigend" />
                    ) : (
                      <ArrowDown className="h-3.5 w-3.5" aria-label="absteigend" />
                    ))}
                </button>
              ) : (
                c.header
              )}
            </th>
          );
        })}
      </tr>
    </thead>
  );
}

const SKELETON_ROWS = 6;

/** What stands in the table without rows: placeholder rows while loading, else the empty text
 * (or "Nicht geladen." after a failure, which must not read as "there is nothing"). */
export function PlaceholderRows({
  loading,
  failed,
  emptyText,
  columnClasses,
}: {
  loading: boolean;
  failed: boolean;
  emptyText: string;
  /** One entry per table column, the selection column included. */
  columnClasses: ReadonlyArray<string | undefined>;
}) {
  if (loading)
    return Array.from({ length: SKELETON_ROWS }, (_, i) => (
      <tr key={`skeleton-${i}`} className="border-b" aria-hidden="true" data-testid="skeleton-row">
        {columnClasses.map((className, j) => (
          <td key={j} className={cn("px-2 py-3 lg:px-3", className)}>
            <div className="h-4 w-full max-w-[10rem] animate-pulse rounded bg-muted" />
          </td>
        ))}
      </tr>
    ));
  return (
    <tr>
      <td colSpan={columnClasses.length} className="h-24 px-3 text-center text-muted-foreground" data-testid={failed ? "failed-row" : "empty-row"}>
        {failed ? "Nicht geladen." : emptyText}
      </td>
    </tr>
  );
}

/** The cells of one row: the selection box (when the table selects), then one per column. */
export function RowCells<T>({
  row,
  columns,
  checkbox,
  withSelection,
}: {
  row: T;
  columns: ReadonlyArray<Column<T>>;
  /** The row's checkbox; null for a row that cannot be selected. */
  checkbox: ReactNode;
  withSelection: boolean;
}) {
  return (
    <>
      {withSelection && (
        <td className="w-10 px-2 py-2 lg:px-3" onClick={(e) => e.stopPropagation()}>
          {checkbox}
        </td>
      )}
      {columns.map((c) => (
        <td
          key={c.id}
          className={cn("px-2 py-2 align-middle lg:px-3", c.className)}
          onClick={c.ownClicks ? (e) => e.stopPropagation() : undefined}
        >
          {c.cell(row)}
        </td>
      ))}
    </>
  );
}

/** An empty row of the given height, standing for the rows above or below those rendered. It has
 * a cell per column, hidden where the column is hidden: one cell spanning them all would count the
 * columns hidden at this width too and add a column of its own to a fixed-layout table, which
 * took its width from the name column. */
export function Spacer({ height, columnClasses }: { height: number; columnClasses: ReadonlyArray<string | undefined> }) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden="true">
      {columnClasses.map((className, j) => (
        <td key={j} className={className} style={{ height, padding: 0 }} />
      ))}
    </tr>
  );
}
