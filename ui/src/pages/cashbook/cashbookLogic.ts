// The cash book screen's rules: the offered categories and years, the tax categories read from
// the club's setting, the shown receipt name and the entry a booking sends.

import type { CashbookQuery } from "../../api/cashbook";
import { lastPathPart } from "../../lib/paths";

/** Booking categories in the order the form offers them; the form starts on the last. */
export const BOOKING_CATEGORIES: readonly string[] = [
  "Mitgliedsbeiträge",
  "Spenden",
  "Veranstaltungen",
  "Zuschüsse",
  "Miete",
  "Versicherung",
  "Material",
  "Reisekosten",
  "Honorare",
  "Bewirtung",
  "Sonstiges",
];
export const DEFAULT_BOOKING_CATEGORY = "Sonstiges";

export const TAX_CATEGORIES_KEY = "tax_categories";

/** The year list: the current year and the four before it, newest first. */
export function yearOptions(currentYear: number): number[] {
  return [0, 1, 2, 3, 4].map((back) => currentYear - back);
}

/** The stored "tax_categories" value; missing, broken or non-list JSON gives an empty list. */
export function parseTaxCategories(value: string | null | undefined): string[] {
  if (!value) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(value);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.filter((v): v is string => typeof v === "string" && v.trim() !== "");
}

/** The file's name as shown beside the receipt button. */
export const fileNameOf = lastPathPart;

export interface BookingForm {
  entryType: "income" | "expense";
  date: string;
  description: string;
  category: string;
  /** "" for "– Keine –". */
  taxCategory: string;
  /** The member an income came from (a donation for the collective receipt); "" for none. */
  memberId: string;
}

/** What "Buchen" sends: the fiscal year is the year shown, not the year of the date. */
export function bookingEntry(
  form: BookingForm,
  clubId: string,
  fiscalYear: number,
  amountCents: number,
  receiptPath: string | null,
) {
  return {
    club_id: clubId,
    date: form.date,
    description: form.description.trim(),
    category: form.category,
    amount: amountCents,
    entry_type: form.entryType,
    fiscal_year: fiscalYear,
    receipt_path: receiptPath,
    tax_category: form.taxCategory === "" ? null : form.taxCategory,
    // Only income is confirmed to a member; an expense keeps no link.
    member_id: form.entryType === "income" && form.memberId !== "" ? form.memberId : null,
  };
}

/** The "Buchen" button waits for a description and an amount. */
export function bookingReady(description: string, amountText: string, busy: boolean): boolean {
  return !busy && description.trim() !== "" && amountText.trim() !== "";
}

export function cashReportFileName(year: number): string {
  return `kassenbericht-${year}.pdf`;
}

/** The type list above the cash book: "" stands for both. */
export const ENTRY_TYPE_FILTERS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "", label: "Alle Buchungen" },
  { value: "income", label: "Einnahmen" },
  { value: "expense", label: "Ausgaben" },
];

/** The query the program gets for the year, the type choice, the search and the order. */
export function cashbookQuery(
  year: number,
  entryType: string,
  search: string,
  sort: { column: string; direction: "asc" | "desc" },
): CashbookQuery {
  const query: CashbookQuery = { year, sort: sort.column, descending: sort.direction === "desc" };
  if (entryType === "income" || entryType === "expense") query.entryType = entryType;
  if (search.trim() !== "") query.search = search.trim();
  return query;
}

/** The notice above the list while entries of the year have an amount that is no amount. */
export function invalidAmountsText(count: number): string | null {
  if (count <= 0) return null;
  return count === 1
    ? "Eine Buchung hat einen ungültigen Betrag. Sie ist markiert und fehlt in den Summen, bis der Betrag korrigiert ist."
    : `${count} Buchungen haben einen ungültigen Betrag. Sie sind markiert und fehlen in den Summen, bis die Beträge korrigiert sind.`;
}
