// The donation receipt screen's rules: who may be chosen and how they are listed, and how the
// register is searched and named.
import type { DonationReceiptRecord } from "../../api/donationReceipts";
import { formatDate } from "../../lib/format";
import { matchesWords, searchHaystack, searchWords } from "../../lib/search";

export interface DonorMember {
  id: string;
  first_name: string;
  last_name: string;
  member_number: string | null;
  status: string;
  address_street: string | null;
  address_zip: string | null;
  address_city: string | null;
}

/** Active members only, in the order given, as "Nachname, Vorname (Nr)". */
export function donorOptions(members: readonly DonorMember[]): Array<{ id: string; label: string }> {
  return members
    .filter((m) => m.status === "active")
    .map((m) => ({
      id: m.id,
      label: `${m.last_name}, ${m.first_name}${m.member_number ? ` (${m.member_number})` : ""}`,
    }));
}

/** The lines of the address box under the choice: name, street (if any), place (if any). */
export function donorAddressLines(m: DonorMember): string[] {
  const lines = [`${m.first_name} ${m.last_name}`];
  if (m.address_street) lines.push(m.address_street);
  if (m.address_zip || m.address_city) lines.push(`${m.address_zip ?? ""} ${m.address_city ?? ""}`.trim());
  return lines;
}

export function receiptFileName(donationDate: string): string {
  return `spendenquittung_${donationDate}.pdf`;
}

/** Whether every word of `query` is found in one of the texts (the lists' search rule). */
export function matchesQuery(query: string, texts: ReadonlyArray<string | null | undefined>): boolean {
  return matchesWords(searchHaystack(texts), searchWords(query));
}

const KIND_LABELS: Record<string, string> = {
  donation: "Geldzuwendung",
  membership_fee: "Mitgliedsbeitrag",
  collective: "Sammelbestätigung",
};

export function receiptKindLabel(kind: string): string {
  return KIND_LABELS[kind] ?? kind;
}

/** What the register shows as the receipt's date: the donation day, or the year it covers. */
export function receiptPeriod(r: DonationReceiptRecord): string {
  return r.kind === "collective" ? `Jahr ${r.period_year ?? ""}` : formatDate(r.donation_date);
}

/** The register's search: number, donor, member number, kind and dates. */
export function receiptMatches(r: DonationReceiptRecord, query: string): boolean {
  return matchesQuery(query, [
    r.number,
    r.donor_name,
    r.member_number,
    receiptKindLabel(r.kind),
    receiptPeriod(r),
    formatDate(r.issue_date),
  ]);
}

export function duplicateFileName(r: DonationReceiptRecord): string {
  return `zuwendungsbestaetigung_${r.number}_duplikat.pdf`;
}

/** The target of one file of a bulk run inside the folder the user picked. */
export function pathInFolder(folder: string, name: string): string {
  const sep = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  return folder.endsWith(sep) ? folder + name : folder + sep + name;
}

/** The years a receipt can be made for: this one and the four before it. */
export function recentYears(today: string): number[] {
  const year = Number(today.slice(0, 4));
  return [0, 1, 2, 3, 4].map((k) => year - k);
}
