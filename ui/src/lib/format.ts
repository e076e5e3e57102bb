// Display of dates and money. Every screen formats through these functions and no others,
// so that a date or an amount looks the same wherever it appears.

const pad2 = (n: number) => String(n).padStart(2, "0");

/** The German month names, January first. */
export const MONTH_NAMES: readonly string[] = [
  "Januar",
  "Februar",
  "März",
  "April",
  "Mai",
  "Juni",
  "Juli",
  "August",
  "September",
  "Oktober",
  "November",
  "Dezember",
];

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;
const DATE_TIME =
  /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?\s*(Z|[+-]\d{2}:?\d{2})?$/i;

interface Parts {
  year: number;
  month: number;
  day: number;
  hour: number;
  minute: number;
}

function localParts(d: Date): Parts {
  return {
    year: d.getFullYear(),
    month: d.getMonth() + 1,
    day: d.getDate(),
    hour: d.getHours(),
    minute: d.getMinutes(),
  };
}

/**
 * A stored date alone names a calendar day and is shown as that day in every time zone
 * (reading it as an instant would show the day before west of Greenwich). A date-time with a
 * zone is an instant shown in local time; one without a zone already is local time.
 */
function parse(text: string): Parts | null {
  const d = DATE_ONLY.exec(text);
  if (d) return { year: +d[1], month: +d[2], day: +d[3], hour: 0, minute: 0 };
  const t = DATE_TIME.exec(text);
  if (!t) return null;
  const [year, month, day, hour, minute] = [+t[1], +t[2], +t[3], +t[4], +t[5]];
  const second = t[6] ? +t[6] : 0;
  const zone = t[8];
  if (!zone) return { year, month, day, hour, minute };
  let offsetMinutes = 0;
  if (zone.toUpperCase() !== "Z") {
    const sign = zone[0] === "-" ? -1 : 1;
    const digits = zone.slice(1).replace(":", "");
    offsetMinutes = sign * (+digits.slice(0, 2) * 60 + +digits.slice(2, 4));
  }
  const utc = Date.UTC(year, month - 1, day, hour, minute, second) - offsetMinutes * 60_000;
  return localParts(new Date(utc));
}

/** "2025-03-05" or "2025-03-05T18:00:00" → "05.03.2025"; empty or missing → "". */
export function formatDate(text: string | null | undefined): string {
  if (!text) return "";
  const p = parse(text.trim());
  if (!p) return text;
  return `${pad2(p.day)}.${pad2(p.month)}.${p.year}`;
}

/** "2025-03-05T18:00:00" → "05.03.2025, 18:00"; empty or missing → "". */
export function formatDateTime(text: string | null | undefined): string {
  if (!text) return "";
  const p = parse(text.trim());
  if (!p) return text;
  return `${pad2(p.day)}.${pad2(p.month)}.${p.year}, ${pad2(p.hour)}:${pad2(p.minute)}`;
}

/** Integer cents → "1.234,56 €" (non-breaking space before the euro sign). */
export function formatEuro(cents: number): string {
  if (!Number.isFinite(cents)) return "–";
  const whole = Math.abs(Math.round(cents));
  const euros = Math.floor(whole / 100);
  const rest = whole % 100;
  const grouped = String(euros).replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  const sign = cents < 0 && whole > 0 ? "-" : "";
  return `${sign}${grouped},${pad2(rest)}\u00a0€`;
}

/**
 * Today as the local calendar date "YYYY-MM-DD", the default of every date field. The local
 * day, not the UTC day: a booking made at 00:30 on New Year's night belongs to the new year.
 */
export function todayIso(now: Date = new Date()): string {
  return `${now.getFullYear()}-${pad2(now.getMonth() + 1)}-${pad2(now.getDate())}`;
}

// Digits with at most one decimal separator, or German/English thousands grouping in front.
const PLAIN = /^([+-]?)(\d*)(?:[.,](\d*))?$/;
const GROUPED_COMMA = /^([+-]?)(\d{1,3}(?:\.\d{3})+)(?:,(\d*))?$/; // 1.234,56
const GROUPED_POINT = /^([+-]?)(\d{1,3}(?:,\d{3})+)(?:\.(\d*))?$/; // 1,234.56

/**
 * A typed euro amount → integer cents, read digit by digit so that no cent is lost to binary
 * floating point (19.99 → 1999, 1.005 → 101). Accepts a decimal comma or point ("120,50",
 * "120.50") and thousands grouping ("1.234,56"); a third decimal is rounded half up. Returns
 * null for text that is not an amount.
 */
export function eurosToCents(value: string | number | null | undefined): number | null {
  if (value === null || value === undefined) return null;
  if (typeof value === "number") {
    if (!Number.isFinite(value)) return null;
    // A number's shortest decimal text is the value the user meant (19.99, not 19.989999…).
    value = String(value);
    if (/e/i.test(value)) return null;
  }
  const text = value.trim().replace(/[\s\u00a0]/g, "").replace(/€$/, "");
  if (text === "") return null;
  const m = PLAIN.exec(text) ?? GROUPED_COMMA.exec(text) ?? GROUPED_POINT.exec(text);
  if (!m) return null;
  const sign = m[1] === "-" ? -1 : 1;
  const whole = (m[2] ?? "").replace(/[.,]/g, "");
  const fraction = m[3] ?? "";
  if (whole === "" && fraction === "") return null;
  if (whole.length > 13) return null; // beyond any club's means and beyond exact integers
  let cents = Number(whole || "0") * 100 + Number((fraction + "00").slice(0, 2));
  if (fraction.length > 2 && fraction[2] >= "5") cents += 1;
  return sign * cents + 0;
}

/** A count as German text, thousands separated by points ("10.000"). */
export function formatCount(n: number): string {
  return n.toLocaleString("de-DE", { maximumFractionDigits: 0 });
}
