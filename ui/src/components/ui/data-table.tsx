import { useVirtualizer } from "@tanstack/react-virtual";
import { ArrowDown, ArrowUp } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { cn } from "../../lib/cn";
import { headingState, nextSort, sortRows, toggleEachShown, toggleOne, type SortState } from "../../lib/table";

export interface Column<T> {
  id: string;
  header: string;
  cell: (row: T) => ReactNode;
  /** Makes the column sortable by this raw value (German collation). */
  sortValue?: (row: T) => string | null | undefined;
  /** Classes for heading and cells, e.g. "hidden lg:table-cell" or "text-right". */
  className?: string;
  /** Clicks inside these cells do not open the row (buttons, links). */
  ownClicks?: boolean;
  /** A fixed width ("8rem"). When any column has one, the widths no longer follow the rows in
   * view, so nothing shifts while scrolling; columns without one share the rest. Cut text in
   * such a column should carry its full text as a tooltip (title). */
  width?: string;
}

export interface Selection {
  selected: ReadonlySet<string>;
  onChange: (next: Set<string>) => void;
  /**
   * Replaces the heading checkbox's own rule (each shown row flips) with the screen's, e.g.
   * "select every open item, or clear the selection".
   */
  onHeadingChange?: () => void;
}

export interface DataTableProps<T> {
  /** All rows; the table sorts them (once per change of rows or sort order). */
  rows: readonly T[];
  /** Which rows to show (search, status …). Applied after sorting, so typing in a search field
   * never sorts again. Keep it stable (useMemo) while its inputs do not change. */
  filter?: (row: T) => boolean;
  columns: ReadonlyArray<Column<T>>;
  rowId: (row: T) => string;
  initialSort?: SortState;
  selection?: Selection;
  /** Accessible name of a row's checkbox. */
  rowLabel?: (row: T) => string;
  /** Rows for which this is false get no checkbox and are left out of the heading checkbox. */
  selectable?: (row: T) => boolean;
  onRowClick?: (row: T) => void;
  /** Told the shown rows, sorted and filtered, whenever they change (e.g. to export the list as
   * shown). Keep it stable; it is called from an effect. */
  onShownRowsChange?: (rows: readonly T[]) => void;
  emptyText: string;
  /** While true and without rows, placeholder rows stand where the data will appear. */
  loading?: boolean;
  /** The rows could not be loaded: no "empty" text, which would read as "there is nothing". */
  failed?: boolean;
  /** Height of one row in pixels, a first guess; real heights are measured. */
  rowHeight?: number;
  className?: string;
  "data-testid"?: string;
}

const SKELETON_ROWS = 6;

/**
 * The list table of every screen: columns as data, headings that sort, a checkbox column that
 * selects by identifier (so the selection survives searching and filtering), an empty row, and
 * only the visible rows in the page, so that ten thousand members scroll and filter smoothly.
 * The table scrolls inside its own box; give it a height (e.g. flex-1 in a column layout).
 */
export function DataTable<T>({
  rows,
  filter,
  columns,
  rowId,
  initialSort,
  selection,
  rowLabel,
  selectable,
  onRowClick,
  onShownRowsChange,
  emptyText,
  loading = false,
  failed = false,
  rowHeight = 53,
  className,
  "data-testid": testId,
}: DataTableProps<T>) {
  const [sort, setSort] = useState<SortState | null>(initialSort ?? null);
  const sortedAll = useMemo(() => {
    const col = sort && columns.find((c) => c.id === sort.column);
    return col?.sortValue && sort ? sortRows(rows, col.sortValue, sort.direction) : rows;
  }, [rows, columns, sort]);
  const sorted = useMemo(() => (filter ? sortedAll.filter(filter) : sortedAll), [sortedAll, filter]);
  const shownIds = useMemo(() => sorted.map(rowId), [sorted, rowId]);
  useEffect(() => {
    onShownRowsChange?.(sorted);
  }, [sorted, onShownRowsChange]);

  const scrollRef = useRef<HTMLDivElement>(null);
  // eslint-disable-next-line react-hooks/incompatible-library -- the virtualiser keeps its own state
  const virtualizer = useVirtualizer({
    count: sorted.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => rowHeight,
    overscan: 8,
    getItemKey: (index) => shownIds[index],
  });
  const items = virtualizer.getVirtualItems();
  const paddingTop = items.length > 0 ? items[0].start : 0;
  const paddingBottom = items.length > 0 ? virtualizer.getTotalSize() - items[items.length - 1].end : 0;

  const selectableIds = useMemo(
    () => (selectable ? sorted.filter(selectable).map(rowId) : shownIds),
    [sorted, selectable, rowId, shownIds],
  );
  const heading = selection ? headingState(selection.selected, selectableIds) : "none";
  const headingBox = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (headingBox.current) headingBox.current.indeterminate = heading === "some";
  }, [heading]);

  const columnCount = columns.length + (selection ? 1 : 0);
  const fixedLayout = columns.some((c) => c.width !== undefined);

  return (
    <div
      ref={scrollRef}
      className={cn("relative min-h-0 overflow-auto rounded-md border", className)}
      data-testid={testId}
    >
      {/* Cells are slimmer below wide windows, so that a table of seven columns still fits beside
          the sidebar in a 900 px window instead of hiding its last column. */}
      <table className={cn("w-full caption-bottom border-collapse text-sm", fixedLayout && "table-fixed")}>
        <thead className="sticky top-0 z-10 bg-background shadow-[0_1px_0_hsl(var(--border))]">
          <tr>
            {selection && (
              <th className="w-10 px-2 py-2 text-left lg:px-3" style={fixedLayout ? { width: "2.75rem" } : undefined}>
                <input
                  ref={headingBox}
                  type="checkbox"
                  aria-label="Alle angezeigten auswählen"
                  className="h-4 w-4 align-middle"
                  checked={heading === "all"}
                  disabled={selectableIds.length === 0}
                  onChange={() =>
                    selection.onHeadingChange
                      ? selection.onHeadingChange()
                      : selection.onChange(toggleEachShown(selection.selected, selectableIds))
                  }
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
                      onClick={() => setSort((s) => nextSort(s ?? { column: "", direction: "asc" }, c.id))}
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
        <tbody>
          {sorted.length === 0 && loading &&
            Array.from({ length: SKELETON_ROWS }, (_, i) => (
              <tr key={`skeleton-${i}`} className="border-b" aria-hidden="true" data-testid="skeleton-row">
                {Array.from({ length: columnCount }, (_, j) => (
                  <td key={j} className={cn("px-2 py-3 lg:px-3", j >= (selection ? 1 : 0) && columns[j - (selection ? 1 : 0)]?.className)}>
                    <div className="h-4 w-full max-w-[10rem] animate-pulse rounded bg-muted" />
                  </td>
                ))}
              </tr>
            ))}
          {sorted.length === 0 && !loading && (
            <tr>
              <td colSpan={columnCount} className="h-24 px-3 text-center text-muted-foreground" data-testid={failed ? "failed-row" : "empty-row"}>
                {failed ? "Nicht geladen." : emptyText}
              </td>
            </tr>
          )}
          {paddingTop > 0 && (
            <tr aria-hidden="true">
              <td colSpan={columnCount} style={{ height: paddingTop, padding: 0 }} />
            </tr>
          )}
          {items.map((item) => {
            const row = sorted[item.index];
            const id = shownIds[item.index];
            const checked = selection?.selected.has(id) ?? false;
            return (
              <tr
                key={item.key}
                ref={virtualizer.measureElement}
                data-index={item.index}
                data-row-id={id}
                data-selected={checked ? "true" : undefined}
                className={cn(
                  "border-b transition-colors hover:bg-muted/50",
                  checked && "bg-muted/40",
                  onRowClick && "cursor-pointer",
                )}
                onClick={onRowClick ? () => onRowClick(row) : undefined}
              >
                {selection && (
                  <td className="w-10 px-2 py-2 lg:px-3" onClick={(e) => e.stopPropagation()}>
                    {(!selectable || selectable(row)) && (
                      <input
                        type="checkbox"
                        className="h-4 w-4 align-middle"
                        aria-label={rowLabel ? `${rowLabel(row)} auswählen` : "Zeile auswählen"}
                        checked={checked}
                        onChange={() => selection.onChange(toggleOne(selection.selected, id))}
                      />
                    )}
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
              </tr>
            );
          })}
          {paddingBottom > 0 && (
            <tr aria-hidden="true">
              <td colSpan={columnCount} style={{ height: paddingBottom, padding: 0 }} />
            </tr>
          )}
        </tbody>
      </table>
    </div>
  );
}
