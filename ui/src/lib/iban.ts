// IBAN check digits (ISO 13616, mod 97). The forms warn while the digits are wrong but never
// refuse to save: the bank is the final judge, and a club may hold a half-typed IBAN for now.

/** The IBAN without blanks, in capitals ("de89 3704 …" → "DE893704…"). */
export function compactIban(text: string): string {
  return text.replace(/[\s\u00a0]/g, "").toUpperCase();
}

/**
 * True when the text is an IBAN whose check digits are right: two letters, two digits, up to 30
 * letters or digits, and the mod-97 remainder of the rearranged number is 1. Blanks anywhere are
 * allowed (the printed form groups by four).
 */
export function isValidIban(text: string): boolean {
  const iban = compactIban(text);
  if (!/^[A-Z]{2}\d{2}[A-Z0-9]{11,30}$/.test(iban)) return false;
  const rearranged = iban.slice(4) + iban.slice(0, 4);
  let remainder = 0;
  for (const ch of rearranged) {
    const value = ch >= "A" ? ch.charCodeAt(0) - 55 : ch.charCodeAt(0) - 48;
    remainder = value >= 10 ? (remainder * 100 + value) % 97 : (remainder * 10 + value) % 97;
  }
  return remainder === 1;
}

/** The hint shown under an IBAN field; null while the field is empty or the IBAN is sound. */
export function ibanHint(text: string): string | null {
  if (compactIban(text) === "") return null;
  return isValidIban(text) ? null : "Die IBAN scheint nicht zu stimmen (Prüfziffer oder Länge). Bitte prüfen Sie die Eingabe.";
}
