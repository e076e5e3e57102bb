// What the fee screen computes from the loaded records: labels, sums, the selection rules and the
// texts of its messages. Kept free of React so that every rule has a unit test.

import type { BadgeVariant } from "../../components/ui/badge";
import type { FeeListQuery } from "../../api/fees";
import { formatEuro } from "../../lib/format";

/** Billing intervals in the order the category form offers them. */
export const INTERVALS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "yearly", label: "Jährlich" },
  { value: "half-yearly", label: "Halbjährlich" },
  { value: "quarterly", label: "Quartalsweise" },
  { value: "monthly", label: "Monatlich" },
];

/** An interval the table does not know is shown as stored. */
export function intervalLabel(value: string): string {
  return INTERVALS.find((i) => i.value === value)?.label ?? value;
}

const FEE_STATUS: Readonly<Record<string, { label: string; variant: BadgeVariant }>> = {
  open: { label: "Offen", variant: "warning" },
  paid: { label: "Bezahlt", variant: "success" },
  overdue: { label: "Überfällig", variant: "destructive" },
  waived: { label: "Erlassen", variant: "outline" },
};

/** Label and badge look of a fee item's status; an unknown status shows its raw value, outlined. */
export function feeStatusBadge(status: string): { label: string; variant: BadgeVariant } {
  return Object.prototype.hasOwnProperty.call(FEE_STATUS, status)
    ? FEE_STATUS[status]
    : { label: status, variant: "outline" };
}

/** The status list above the table: "" stands for all statuses. */
export const STATUS_FILTERS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "", label: "Alle Status" },
  { value: "open", label: "Offen" },
  { value: "paid", label: "Bezahlt" },
  { value: "waived", label: "Erlassen" },
];

interface Amounted {
  id: string;
  amount: number;
  status: string;
}

/** Sum of `amount` over the loaded items with this status (cents). */
export function sumByStatus(items: readonly Amounted[], status: string): number {
  return items.reduce((sum, i) => (i.status === status ? sum + i.amount : sum), 0);
}

/** Only open items can be selected for reminders and bulk payment. */
export function isSelectable(item: { status: string }): boolean {
  return item.status === "open";
}

/** What ticking the heading checkbox selects: every loaded open item. */
export function selectAllOpen(items: readonly Amounted[]): Set<string> {
  return new Set(items.filter(isSelectable).map((i) => i.id));
}

/** The heading checkbox is ticked while every loaded open item (at least one) is selected. */
export function allOpenSelected(items: readonly Amounted[], selection: ReadonlySet<string>): boolean {
  const open = items.filter(isSelectable);
  return open.length > 0 && open.every((i) => selection.has(i.id));
}

/**
 * The amount to record for a selected item: its full amount, or 0 when it is no longer loaded
 * (the bulk payment walks identifiers, which survive a filter change).
 */
export function paymentAmount(items: readonly Amounted[], id: string): number {
  return items.find((i) => i.id === id)?.amount ?? 0;
}

export function feeRunMessage(result: { count: number; total_amount: number }): string {
  return `Beitragslauf erstellt: ${result.count} offene Posten, Gesamtsumme: ${formatEuro(result.total_amount)}`;
}

export function reminderMessage(count: number): string {
  return `${count} Mahnung(en) vermerkt.`;
}

/** The "Mahnung" column: "2x" after two reminders, empty before the first. */
export function reminderText(count: number): string {
  return count > 0 ? `${count}x` : "";
}

/** Text shown instead of the table when no item is loaded. */
export function emptyFeesText(statusFilter: string): string {
  return statusFilter
    ? "Keine Beiträge mit diesem Status."
    : "Noch keine Beiträge vorhanden. Starten Sie einen Beitragslauf.";
}

/** Cents as the edit dialog shows them: euros, a decimal point, exactly two decimals. */
export function centsToEuroInput(cents: number): string {
  const sign = cents < 0 ? "-" : "";
  const whole = Math.abs(Math.trunc(cents));
  return `${sign}${Math.floor(whole / 100)}.${String(whole % 100).padStart(2, "0")}`;
}

/** The year a fee run bills by default: the current one, and from 1 October on the next. */
export function feeRunYear(now: Date = new Date()): number {
  return now.getMonth() >= 9 ? now.getFullYear() + 1 : now.getFullYear();
}

/** Payment methods offered in the payment dialog; the stored value is the code. */
export const PAYMENT_METHODS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "transfer", label: "Überweisung" },
  { value: "direct_debit", label: "Lastschrift" },
  { value: "cash", label: "Bar" },
];

/** "bank" is what earlier versions stored for every payment. */
export function paymentMethodLabel(value: string | null): string {
  if (value === null) return "";
  if (value === "bank") return "Überweisung";
  return PAYMENT_METHODS.find((m) => m.value === value)?.label ?? value;
}

/** What is still owed on an item (cents): the amount less what has been paid, never below 0. */
export function openAmount(item: { amount: number; paid_amount: number | null; status: string }): number {
  if (item.status !== "open") return 0;
  return Math.max(0, item.amount - (item.paid_amount ?? 0));
}

/** An open item with a payment on it: paid in part. */
export function isPartPaid(item: { paid_amount: number | null; status: string }): boolean {
  return item.status === "open" && (item.paid_amount ?? 0) > 0;
}

/** Paid, waived and part-paid items can be returned to open. */
export function canReset(item: { paid_amount: number | null; status: string }): boolean {
  return item.status !== "open" || isPartPaid(item);
}

/** The question before a fee run is written, from its preview. */
export function feeRunQuestion(preview: { year: number; count: number; total_amount: number }): string {
  return `${preview.count} Beiträge über ${formatEuro(preview.total_amount)} für ${preview.year} erstellen?`;
}

/** The age range on a category card: ", 18 Jahre und älter", ", bis 17 Jahre", ", 6–17 Jahre". */
export function ageRangeText(from: number | null, to: number | null): string {
  if (from !== null && to !== null) return `, ${from}–${to} Jahre`;
  if (from !== null) return `, ${from} Jahre und älter`;
  if (to !== null) return `, bis ${to} Jahre`;
  return "";
}

/** What the filter fields above the fee list hold: "" for "all" and an empty search or year. */
export interface FeeFilters {
  status: string;
  search: string;
  categoryId: string;
  year: string;
}

/** The query the program gets for the filter fields and the column order. */
export function feeListQuery(filters: FeeFilters, sort: { column: string; direction: "asc" | "desc" }): FeeListQuery {
  const query: FeeListQuery = { sort: sort.column, descending: sort.direction === "desc" };
  if (filters.status !== "") query.statusFilter = filters.status;
  if (filters.search.trim() !== "") query.search = filters.search.trim();
  if (filters.categoryId !== "") query.categoryId = filters.categoryId;
  const year = filters.year.trim();
  if (/^\d{1,4}$/.test(year)) query.year = Number(year);
  return query;
}

/**
 * The selected items with what is still open on each, read page by page through `fetchPage`
 * (the list's own query) until every id is found or the pages end. Ids the pages no longer
 * hold (changed or deleted meanwhile) come back in `missing`.
 */
export async function collectSelected<T extends { id: string }>(
  ids: ReadonlySet<string>,
  fetchPage: (offset: number, limit: number) => Promise<{ rows: T[]; total: number }>,
  pageSize = 500,
): Promise<{ found: T[]; missing: string[] }> {
  const byId = new Map<string, T>();
  for (let offset = 0; byId.size < ids.size; offset += pageSize) {
    const page = await fetchPage(offset, pageSize);
    for (const row of page.rows) if (ids.has(row.id)) byId.set(row.id, row);
    if (page.rows.length === 0 || offset + page.rows.length >= page.total) break;
  }
  return { found: [...ids].filter((id) => byId.has(id)).map((id) => byId.get(id)!), missing: [...ids].filter((id) => !byId.has(id)) };
}

/** The question before the selected items are booked as paid. */
export function paymentQuestion(count: number, cents: number): string {
  return count === 1
    ? `1 Beitrag über ${formatEuro(cents)} als bezahlt (Überweisung) verbuchen?`
    : `${count} Beiträge über zusammen ${formatEuro(cents)} als bezahlt (Überweisung) verbuchen?`;
}
