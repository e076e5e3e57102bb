// The SEPA screen's rules: which items are offered, who they belong to, what the selection adds
// up to, when the export may start, and the creditor data remembered per club.

import { formatEuro } from "../../lib/format";

interface FeeLike {
  id: string;
  member_id: string;
  amount: number;
  status: string;
}

/** Only open items can be collected; the order of the list is kept. */
export function openFees<T extends FeeLike>(fees: readonly T[]): T[] {
  return fees.filter((f) => f.status === "open");
}

/** Sum of the selected items' amounts (cents). */
export function selectionSum(fees: readonly FeeLike[], selection: ReadonlySet<string>): number {
  return fees.reduce((sum, f) => (selection.has(f.id) ? sum + f.amount : sum), 0);
}

export function selectionSummary(fees: readonly FeeLike[], selection: ReadonlySet<string>): string {
  const count = fees.filter((f) => selection.has(f.id)).length;
  return `${count} ausgewählt | Summe: ${formatEuro(selectionSum(fees, selection))}`;
}

/** "Alle auswählen" reads "Keine auswählen" while every listed item is selected. */
export function allSelected(fees: readonly FeeLike[], selection: ReadonlySet<string>): boolean {
  return fees.length > 0 && fees.every((f) => selection.has(f.id));
}

export interface MemberName {
  first_name: string;
  last_name: string;
  member_number?: string | null;
}

/**
 * Who is debited, as the treasurer knows them: "Nachname, Vorname (Nr. 17)". A member the screen
 * could not load is shown by the start of the identifier, so that the row is still there.
 */
export function debtorLabel(memberId: string, members: ReadonlyMap<string, MemberName>): string {
  const m = members.get(memberId);
  if (!m) return `${memberId.slice(0, 8)}...`;
  const name = [m.last_name, m.first_name].filter((p) => p && p.trim()).join(", ");
  const number = m.member_number?.trim();
  return number ? `${name} (Nr. ${number})` : name;
}

/** The local date 14 days ahead, written as its UTC calendar date (YYYY-MM-DD). */
export function defaultCollectionDate(now: Date = new Date()): string {
  const ahead = new Date(now.getTime());
  ahead.setDate(ahead.getDate() + 14);
  return ahead.toISOString().slice(0, 10);
}

export function sepaFileName(collectionDate: string): string {
  return `sepa-lastschrift-${collectionDate}.xml`;
}

export interface ExportReadiness {
  busy: boolean;
  selected: number;
  iban: string;
  creditorId: string;
}

export function exportDisabled(r: ExportReadiness): boolean {
  return r.busy || r.selected === 0 || r.iban.trim() === "" || r.creditorId.trim() === "";
}

export function exportSuccessText(result: { transaction_count: number; total_amount: number }): string {
  return `${result.transaction_count} Transaktionen | Summe: ${formatEuro(result.total_amount)}`;
}

/** Creditor data the treasurer asked to keep, stored as one JSON setting of the club. */
export const CREDITOR_SETTING_KEY = "sepa_creditor";

export interface CreditorData {
  iban: string;
  bic: string;
  creditorId: string;
}

export function creditorSettingValue(data: CreditorData): string {
  return JSON.stringify({ iban: data.iban.trim(), bic: data.bic.trim(), creditor_id: data.creditorId.trim() });
}

/** The stored creditor data; null when nothing (usable) is stored. */
export function parseCreditorSetting(value: string | null | undefined): CreditorData | null {
  if (!value) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(value);
  } catch {
    return null;
  }
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return null;
  const o = parsed as Record<string, unknown>;
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  const data = { iban: text(o.iban), bic: text(o.bic), creditorId: text(o.creditor_id) };
  return data.iban || data.bic || data.creditorId ? data : null;
}
