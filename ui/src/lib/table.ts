// Sorting, searching and selecting the rows of a list screen, without any display.

import { foldSearchText } from "./search";

export type SortDirection = "asc" | "desc";

export interface SortState {
  column: string;
  direction: SortDirection;
}

const collator = new Intl.Collator("de", { sensitivity: "variant", numeric: false });

/** German collation: umlauts beside their base letters (Ä with A, ß with ss), case second. */
export function compareGerman(a: string, b: string): number {
  return collator.compare(a, b);
}

/** A sort key for a whole number (cents, counts) that orders as the numbers do under the
 * table's text collation, negative ones included. */
export function sortableNumber(n: number): string {
  return String(Math.trunc(n) + 1e15).padStart(17, "0");
}

/**
 * A sorted copy. Missing values count as empty text; equal values keep their incoming order,
 * so a list sorted by status stays in the order it came in within each status.
 */
export function sortRows<T>(rows: readonly T[], value: (row: T) => string | null | undefined, direction: SortDirection): T[] {
  const keyed = rows.map((row, index) => ({ row, index, key: value(row) ?? "" }));
  const sign = direction === "asc" ? 1 : -1;
  keyed.sort((a, b) => sign * compareGerman(a.key, b.key) || a.index - b.index);
  return keyed.map((k) => k.row);
}

/** A click on a heading: a new column sorts ascending, the current one turns round. */
export function nextSort(current: SortState, column: string): SortState {
  if (current.column !== column) return { column, direction: "asc" };
  return { column, direction: current.direction === "asc" ? "desc" : "asc" };
}

/** True when one of the fields contains the search text, folded as every search folds it (case,
 * umlauts written out, accents); missing fields never match. */
export function matchesSearch(fields: ReadonlyArray<string | null | undefined>, search: string): boolean {
  const needle = foldSearchText(search);
  if (needle === "") return true;
  return fields.some((f) => typeof f === "string" && foldSearchText(f).includes(needle));
}

/** The selection after a click on one row's checkbox. */
export function toggleOne(selected: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(selected);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

/**
 * The selection after a click on the heading's checkbox: every shown row changes its own state,
 * one by one (two of five selected → those two off, the other three on). Rows hidden by a search
 * or filter keep theirs.
 */
export function toggleEachShown(selected: ReadonlySet<string>, shownIds: readonly string[]): Set<string> {
  const next = new Set(selected);
  for (const id of shownIds) {
    if (next.has(id)) next.delete(id);
    else next.add(id);
  }
  return next;
}

/** The heading checkbox's look: all shown rows, some of them or none selected. */
export function headingState(selected: ReadonlySet<string>, shownIds: readonly string[]): "all" | "some" | "none" {
  let count = 0;
  for (const id of shownIds) if (selected.has(id)) count++;
  if (count === 0) return "none";
  return count === shownIds.length ? "all" : "some";
}
