// A message as e-mail drafts for the user's own mail program: the recipients in blind copy, in
// parts that every mail program and the system's link handling take (at most 50 addresses and
// 2000 characters per draft link). Several parts are opened one after another.

/** Addresses per draft at most: many providers refuse more recipients in one mail. */
export const MAIL_MAX_ADDRESSES = 50;
/** Characters of one mailto: link at most: longer links are cut by some mail programs. */
export const MAIL_MAX_URL_LENGTH = 2000;

export interface MailLimits {
  maxAddresses: number;
  maxLength: number;
}

export interface MailBatch {
  url: string;
  addresses: string[];
}

export interface MailPlan {
  batches: MailBatch[];
  /** Addresses a mail program would not take (blanks, commas, no "@"); not in any part. */
  invalid: string[];
  /** True when the text was cut to fit the link; the user copies the whole text instead. */
  shortened: boolean;
}

const ADDRESS = /^[^\s@,;<>"()[\]\\]+@[^\s@,;<>"()[\]\\]+\.[^\s@,;<>"()[\]\\]+$/;

/** An address a mail program takes as a recipient of a draft link. */
export function isMailAddress(address: string): boolean {
  return ADDRESS.test(address);
}

// "@" may stand unescaped in a mailto: field, which keeps the links readable.
const encodeAddress = (a: string) => encodeURIComponent(a).replace(/%40/g, "@");
// Mail wants CRLF line breaks.
const encodeText = (t: string) => encodeURIComponent(t.replace(/\r\n|\r|\n/g, "\r\n"));

/** "mailto:?bcc=a@b.de,c@d.de&subject=…&body=…" */
export function mailtoUrl(addresses: readonly string[], subject: string, body: string): string {
  const fields: string[] = [];
  if (addresses.length > 0) fields.push(`bcc=${addresses.map(encodeAddress).join(",")}`);
  fields.push(`subject=${encodeText(subject)}`);
  if (body !== "") fields.push(`body=${encodeText(body)}`);
  return `mailto:?${fields.join("&")}`;
}

const CUT_MARK = " […]";

// The longest start of `text` (whole characters) for which `fits` holds, with the cut mark.
function cutToFit(text: string, fits: (candidate: string) => boolean): string {
  const chars = Array.from(text);
  let low = 0;
  let high = chars.length;
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (fits(chars.slice(0, mid).join("") + CUT_MARK)) low = mid;
    else high = mid - 1;
  }
  return low === 0 ? "" : chars.slice(0, low).join("") + CUT_MARK;
}

/**
 * The drafts for a message: valid addresses in the given order, packed greedily into parts of at
 * most `maxAddresses` addresses and `maxLength` characters each. A text too long to leave room
 * for even the longest address is cut (subject first kept, then the body), and `shortened` says so.
 */
export function planMailBatches(
  addresses: readonly string[],
  subject: string,
  body: string,
  limits: MailLimits = { maxAddresses: MAIL_MAX_ADDRESSES, maxLength: MAIL_MAX_URL_LENGTH },
): MailPlan {
  const valid: string[] = [];
  const invalid: string[] = [];
  for (const a of addresses) (isMailAddress(a) ? valid : invalid).push(a);
  if (valid.length === 0) return { batches: [], invalid, shortened: false };

  const longest = valid.reduce((l, a) => (encodeAddress(a).length > encodeAddress(l).length ? a : l));
  const fits = (s: string, b: string) => mailtoUrl([longest], s, b).length <= limits.maxLength;
  let shortened = false;
  if (!fits(subject, body)) {
    shortened = true;
    if (!fits(subject, "")) subject = cutToFit(subject, (s) => fits(s, ""));
    body = cutToFit(body, (b) => fits(subject, b));
  }

  const batches: MailBatch[] = [];
  let current: string[] = [];
  for (const a of valid) {
    const next = [...current, a];
    if (current.length > 0 && (next.length > limits.maxAddresses || mailtoUrl(next, subject, body).length > limits.maxLength)) {
      batches.push({ url: mailtoUrl(current, subject, body), addresses: current });
      current = [a];
    } else {
      current = next;
    }
  }
  batches.push({ url: mailtoUrl(current, subject, body), addresses: current });
  return { batches, invalid, shortened };
}

/** "Teil 2 von 3 öffnen (50 Empfänger)"; a single part is "E-Mail-Programm öffnen (12 Empfänger)". */
export function batchLabel(index: number, count: number, recipients: number): string {
  const who = recipients === 1 ? "1 Empfänger" : `${recipients} Empfänger`;
  return count === 1 ? `E-Mail-Programm öffnen (${who})` : `Teil ${index + 1} von ${count} öffnen (${who})`;
}

/** How many members the mail does not reach for lack of an address. */
export function missingAddressText(withoutAddress: number): string {
  if (withoutAddress === 0) return "Alle Empfänger haben eine E-Mail-Adresse.";
  if (withoutAddress === 1) return "1 Mitglied hat keine E-Mail-Adresse und erhält diese Nachricht nicht per E-Mail.";
  return `${withoutAddress} Mitglieder haben keine E-Mail-Adresse und erhalten diese Nachricht nicht per E-Mail.`;
}

/** Stored addresses a mail program would refuse; left out of every part. */
export function invalidAddressText(invalid: readonly string[]): string | null {
  if (invalid.length === 0) return null;
  const list = invalid.join(", ");
  return invalid.length === 1
    ? `1 gespeicherte Adresse ist ungültig und wurde weggelassen: ${list}`
    : `${invalid.length} gespeicherte Adressen sind ungültig und wurden weggelassen: ${list}`;
}
