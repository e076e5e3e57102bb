// The donation receipt screen's rules: who may be chosen and how they are listed.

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
