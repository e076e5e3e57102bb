// The SEPA screen's rules: which items are offered, who they belong to, what the selection adds
// up to, when the export may start, and the creditor data remembered per club.

import { formatDate, formatEuro } from "../../lib/format";
import { compactIban } from "../../lib/iban";
import { lastPathPart } from "../../lib/paths";

interface FeeLike {
  id: string;
  amount: number;
}

/** Only open items can be collected; the order of the list is kept. */
export function openFees<T extends FeeLike & { status: string }>(fees: readonly T[]): T[] {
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
  return nameLabel(m);
}

/** "Nachname, Vorname (Nr. 17)" */
export function nameLabel(m: MemberName): string {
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
  /** Some selected item is already in a registered file ... */
  repeats?: boolean;
  /** ... and the treasurer chose to collect it again. */
  allowRepeat?: boolean;
}

export function exportDisabled(r: ExportReadiness): boolean {
  if (r.repeats && !r.allowRepeat) return true;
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

interface CandidateLike {
  iban: string | null;
  sepa_mandate_ref: string | null;
  sepa_mandate_date: string | null;
  sepa_file_id: string | null;
  sepa_file_created_at: string | null;
  sepa_file_name: string | null;
}

/** Whether the member can be debited, as the program decides it before writing the file. */
export function mandateState(c: CandidateLike): { ok: boolean; text: string } {
  if (compactIban(c.iban ?? "") === "") return { ok: false, text: "Keine IBAN hinterlegt" };
  const ref = c.sepa_mandate_ref?.trim() ?? "";
  const date = c.sepa_mandate_date?.trim() ?? "";
  if (!ref || !date) return { ok: false, text: "Kein SEPA-Mandat hinterlegt" };
  return { ok: true, text: `${ref} vom ${formatDate(date)}` };
}

/** Items not yet in a file, and those a registered file already holds. */
export function splitCandidates<T extends CandidateLike>(items: readonly T[]): { fresh: T[]; exported: T[] } {
  return { fresh: items.filter((c) => !c.sepa_file_id), exported: items.filter((c) => !!c.sepa_file_id) };
}

/** "sepa-2026-03.xml" from a path written with either kind of slash. */
export function fileBaseName(path: string | null | undefined): string {
  return path ? lastPathPart(path) : "";
}

/** "bereits in Lastschriftdatei vom 14.03.2026 (sepa.xml)" */
export function exportedLabel(c: CandidateLike): string {
  return `bereits in Lastschriftdatei vom ${formatDate(c.sepa_file_created_at)} (${fileBaseName(c.sepa_file_name)})`;
}

/**
 * The warning before selected items that a file already holds are collected again; it names every
 * earlier file. Null when no such item is selected.
 */
export function repeatWarning(selected: readonly CandidateLike[]): string | null {
  const files = new Map<string, string>();
  for (const c of selected) {
    if (c.sepa_file_id) files.set(c.sepa_file_id, `vom ${formatDate(c.sepa_file_created_at)} (${fileBaseName(c.sepa_file_name)})`);
  }
  if (files.size === 0) return null;
  const count = selected.filter((c) => c.sepa_file_id).length;
  return (
    `${count} ausgewählte${count === 1 ? "r Beitrag steht" : " Beiträge stehen"} bereits in der Lastschriftdatei ` +
    `${[...files.values()].join(" und ")}. Wurde diese Datei bei der Bank eingereicht, belastet ein zweiter Einzug die ` +
    `Mitglieder doppelt.`
  );
}

/** Names of the selected members the file will pass over for want of an IBAN or a mandate. */
export function withoutMandate<T extends CandidateLike & MemberName>(selected: readonly T[]): string[] {
  return [...new Set(selected.filter((c) => !mandateState(c).ok).map(nameLabel))];
}
