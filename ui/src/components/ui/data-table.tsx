import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { cn } from "../../lib/cn";
import { headingState, nextSort, sortRows, toggleEachShown, toggleOne, type SortState } from "../../lib/table";
import { PlaceholderRows, RowCells, Spacer, TableHead } from "./data-table-parts";

export interface Column<T> {
  id: string;
  header: string;
  cell: (row: T) => ReactNode;
  /** Makes the column sortable by this raw value (German collation; with `serverSort` it only
   * marks the column sortable). */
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
  /** Replaces the heading checkbox's own rule (each shown row flips) with the screen's, e.g.
   * "select every open item, or clear the selection". */
  onHeadingChange?: () => void;
}

export interface DataTableProps<T> {
  /** All rows; the table sorts them (once per change of rows or sort order). */
  rows: readonly T[];
  /** Which rows to show, applied after sorting; keep it stable (useMemo). */
  filter?: (row: T) => boolean;
  columns: ReadonlyArray<Column<T>>;
  rowId: (row: T) => string;
  initialSort?: SortState;
  /** Sorting done elsewhere (a paged list the program sorts): the rows are shown as given, the
   * headings show `sort` and a click reports the new order. */
  serverSort?: { sort: SortState; onChange: (next: SortState) => void };
  selection?: Selection;
  /** Accessible name of a row's checkbox. */
  rowLabel?: (row: T) => string;
  /** Rows where this is false get no checkbox and are left out of the heading checkbox. */
  selectable?: (row: T) => boolean;
  onRowClick?: (row: T) => void;
  /** Told the shown rows, sorted and filtered, when they change; keep it stable. */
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

/** The list table of every screen: columns as data, sorting headings, selection by id (kept
 * through searching and filtering), an empty row, and only the visible rows rendered. It scrolls
 * in its own box; give it a height (e.g. flex-1 in a column layout). Stable props (useMemo,
 * useCallback) spare the rows a render while the user types elsewhere on the screen. */
function Table<T>({
  rows,
  filter,
  columns,
  rowId,
  initialSort,
  serverSort,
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
  const [ownSort, setOwnSort] = useState<SortState | null>(initialSort ?? null);
  const sort = serverSort ? serverSort.sort : ownSort;
  const sortedAll = useMemo(() => {
    const col = serverSort || !ownSort ? undefined : columns.find((c) => c.id === ownSort.column);
    return col?.sortValue && ownSort ? sortRows(rows, col.sortValue, ownSort.direction) : rows;
  }, [rows, columns, ownSort, serverSort]);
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
  const columnClasses = [...(selection ? [undefined] : []), ...columns.map((c) => c.className)];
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
        <TableHead
          columns={columns}
          sort={sort}
          onSort={(id) => {
            const next = nextSort(sort ?? { column: "", direction: "asc" }, id);
            if (serverSort) serverSort.onChange(next);
            else setOwnSort(next);
          }}
          heading={
            selection && {
              state: heading,
              disabled: selectableIds.length === 0,
              onToggle: () =>
                selection.onHeadingChange
                  ? selection.onHeadingChange()
                  : selection.onChange(toggleEachShown(selection.selected, selectableIds)),
            }
          }
          fixedLayout={fixedLayout}
        />
        <tbody>
          {sorted.length === 0 && (
            <PlaceholderRows
              loading={loading}
              failed={failed}
              emptyText={emptyText}
              columnClasses={columnClasses}
            />
          )}
          <Spacer height={paddingTop} columnClasses={columnClasses} />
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
                <RowCells
                  row={row}
                  columns={columns}
                  checkbox={
                    selection && (!selectable || selectable(row)) ? (
                      <input
                        type="checkbox"
                        className="h-4 w-4 align-middle"
                        aria-label={rowLabel ? `${rowLabel(row)} auswählen` : "Zeile auswählen"}
                        checked={checked}
                        onChange={() => selection.onChange(toggleOne(selection.selected, id))}
                      />
                    ) : null
                  }
                  withSelection={selection !== undefined}
                />
              </tr>
            );
          })}
          <Spacer height={paddingBottom} columnClasses={columnClasses} />
        </tbody>
      </table>
    </div>
  );
}
export const DataTable = memo(Table) as typeof Table;
