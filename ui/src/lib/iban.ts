// IBANs: the same rule as the program's (src/core/iban.hpp); both sides run the cases in
// tests/fixtures/iban_cases.json. Every Unicode blank is dropped (IBANs pasted from a PDF or a web
// page carry no-break and thin spaces), ASCII letters are put in upper case, anything else is
// kept so that the check fails on it. An IBAN is two letters, two digits and 11 to 30 letters or
// digits, and its mod-97 remainder is 1 (check digits 00, 01 and 99 are never issued). The forms
// warn while an IBAN is wrong but never refuse to save: the bank is the final judge, and a club
// may hold a half-typed IBAN for now.

// The blanks the program drops too: ASCII and control blanks, U+0085, U+00A0, U+1680,
// U+2000..U+200B, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
const BLANKS = /[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200b\u2028\u2029\u202f\u205f\u3000\ufeff]/g;

export type IbanCheck = "empty" | "format" | "check_digits" | "ok";

/** The IBAN without blanks, in capitals ("de89 3704 …" → "DE893704…"). */
export function compactIban(text: string): string {
  return text.replace(BLANKS, "").replace(/[a-z]/g, (c) => c.toUpperCase());
}

/** The IBAN in groups of four ("DE89 3704 0044 0532 0130 00"). */
export function formatIban(text: string): string {
  const compact = compactIban(text);
  // Grouped by UTF-8 bytes like the program, so both write the same text for any input.
  const bytes = new TextEncoder().encode(compact);
  const parts: Uint8Array[] = [];
  for (let i = 0; i < bytes.length; i += 4) parts.push(bytes.slice(i, i + 4));
  const space = new Uint8Array([0x20]);
  const joined = parts.flatMap((p, i) => (i === 0 ? [p] : [space, p]));
  const out = new Uint8Array(joined.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of joined) {
    out.set(p, at);
    at += p.length;
  }
  return new TextDecoder().decode(out);
}

function mod97(iban: string): number {
  const rearranged = iban.slice(4) + iban.slice(0, 4);
  let remainder = 0;
  for (const ch of rearranged) {
    const value = ch >= "A" ? ch.charCodeAt(0) - 55 : ch.charCodeAt(0) - 48;
    remainder = value >= 10 ? (remainder * 100 + value) % 97 : (remainder * 10 + value) % 97;
  }
  return remainder;
}

export function checkIban(text: string): IbanCheck {
  const iban = compactIban(text);
  if (iban === "") return "empty";
  if (!/^[A-Z]{2}\d{2}[A-Z0-9]{11,30}$/.test(iban)) return "format";
  const check = Number(iban.slice(2, 4));
  return check >= 2 && check <= 98 && mod97(iban) === 1 ? "ok" : "check_digits";
}

/** True when the text is an IBAN whose format and check digits are right. */
export function isValidIban(text: string): boolean {
  return checkIban(text) === "ok";
}

/** The hint shown under an IBAN field; null while the field is empty or the IBAN is sound. */
export function ibanHint(text: string): string | null {
  const check = checkIban(text);
  if (check === "empty" || check === "ok") return null;
  return "Die IBAN scheint nicht zu stimmen (Prüfziffer oder Länge). Bitte prüfen Sie die Eingabe.";
}
