// The member form's "SEPA-Lastschriftmandat" group: reference and date of signature. The program
// checks them again on saving (src/commands/mandates.hpp); the form says early what it will refuse.

export interface MandateFields {
  ref: string;
  date: string;
}

export function mandateFieldsOf(m: { sepa_mandate_ref?: string | null; sepa_mandate_date?: string | null } | null): MandateFields {
  return { ref: m?.sepa_mandate_ref ?? "", date: m?.sepa_mandate_date ?? "" };
}

// Letters A–Z, digits, blank and / - ? : ( ) . , ' + ; neither starting nor ending with "/" or a
// blank, and no "//".
const SEPA_REF = /^[A-Za-z0-9/\-?:().,'+ ]{1,35}$/;

export function mandateRefHint(ref: string): string | null {
  const r = ref.trim();
  if (r === "") return null;
  if (!SEPA_REF.test(r) || r.startsWith("/") || r.endsWith("/") || r.includes("//")) {
    return "1 bis 35 Zeichen: Buchstaben ohne Umlaute, Ziffern, Leerzeichen und / - ? : ( ) . , ' +";
  }
  return null;
}

export function mandateDateHint(date: string, today: string): string | null {
  if (date !== "" && date > today) return "Das Datum der Unterschrift liegt in der Zukunft.";
  return null;
}

/**
 * The mandate fields the save sends: the reference trimmed. A field that held a value and is
 * cleared is sent as empty text, so the stored mandate goes (an update leaves out fields it is not
 * given); an empty field of a new member is left out.
 */
export function mandateRecord(f: MandateFields, before: MandateFields | null): { sepa_mandate_ref?: string; sepa_mandate_date?: string } {
  const out: { sepa_mandate_ref?: string; sepa_mandate_date?: string } = {};
  const ref = f.ref.trim();
  if (ref !== "" || (before && before.ref !== "")) out.sepa_mandate_ref = ref;
  if (f.date !== "" || (before && before.date !== "")) out.sepa_mandate_date = f.date;
  return out;
}
