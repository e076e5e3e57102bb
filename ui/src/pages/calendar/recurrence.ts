// Repeating events. The program stores one row per event with its repetition rule ("FREQ=WEEKLY",
// "FREQ=WEEKLY;INTERVAL=2", "FREQ=MONTHLY", "FREQ=YEARLY", as the forms offer them, optionally
// with UNTIL=YYYYMMDD or COUNT=n); the calendar and the dashboard show it on every date it falls
// on. Dates are handled as calendar dates ("YYYY-MM-DD") with UTC arithmetic, so the local time
// zone and summer time never move an event to another day.

import { MONTH_NAMES } from "../../lib/format";

export interface RepeatingFields {
  id: string;
  start_date: string;
  end_date: string | null;
  recurrence_rule: string | null;
}

interface Rule {
  freq: "DAILY" | "WEEKLY" | "MONTHLY" | "YEARLY";
  interval: number;
  until: string | null; // YYYY-MM-DD, inclusive
  count: number | null;
}

/** The rule's parts, or null for no rule or one this program does not understand. */
export function parseRule(text: string | null | undefined): Rule | null {
  if (!text) return null;
  const parts = new Map<string, string>();
  for (const part of text.replace(/^RRULE:/i, "").split(";")) {
    const [key, value] = part.split("=");
    if (key && value !== undefined) parts.set(key.trim().toUpperCase(), value.trim().toUpperCase());
  }
  const freq = parts.get("FREQ");
  if (freq !== "DAILY" && freq !== "WEEKLY" && freq !== "MONTHLY" && freq !== "YEARLY") return null;
  const interval = Number(parts.get("INTERVAL") ?? "1");
  const untilText = parts.get("UNTIL");
  const until = untilText && /^\d{8}/.test(untilText) ? `${untilText.slice(0, 4)}-${untilText.slice(4, 6)}-${untilText.slice(6, 8)}` : null;
  const count = parts.has("COUNT") ? Number(parts.get("COUNT")) : null;
  if (!Number.isInteger(interval) || interval < 1) return null;
  if (count !== null && (!Number.isInteger(count) || count < 1)) return null;
  return { freq, interval, until, count };
}

const pad2 = (n: number) => String(n).padStart(2, "0");
const DAY_MS = 86_400_000;

function toUtc(day: string): number {
  return Date.UTC(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10)));
}

function fromUtc(ms: number): string {
  const d = new Date(ms);
  return `${d.getUTCFullYear()}-${pad2(d.getUTCMonth() + 1)}-${pad2(d.getUTCDate())}`;
}

/** The date of the n-th repetition (0 = the first date), or null when that month lacks the day. */
function nthDate(first: string, rule: Rule, n: number): string | null {
  const step = n * rule.interval;
  if (rule.freq === "DAILY") return fromUtc(toUtc(first) + step * DAY_MS);
  if (rule.freq === "WEEKLY") return fromUtc(toUtc(first) + step * 7 * DAY_MS);
  const year = Number(first.slice(0, 4));
  const month = Number(first.slice(5, 7)) - 1;
  const day = Number(first.slice(8, 10));
  const index = rule.freq === "MONTHLY" ? year * 12 + month + step : (year + step) * 12 + month;
  const y = Math.floor(index / 12);
  const m = index % 12;
  // A month without that day (the 31st, 29 February) has no date, as in the calendar standard.
  const last = new Date(Date.UTC(y, m + 1, 0)).getUTCDate();
  return day > last ? null : `${y}-${pad2(m + 1)}-${pad2(day)}`;
}

/** The dates ("YYYY-MM-DD") on which an event falls between `from` and `to`, both inclusive. */
export function occurrenceDates(event: RepeatingFields, from: string, to: string): string[] {
  const first = event.start_date.slice(0, 10);
  const rule = parseRule(event.recurrence_rule);
  if (!rule) return first >= from && first <= to ? [first] : [];
  const dates: string[] = [];
  // At most ten years of daily repetitions: enough for any month shown, and always finite.
  for (let n = 0; n < 3700; n++) {
    if (rule.count !== null && n >= rule.count) break;
    const date = nthDate(first, rule, n);
    if (date === null) continue;
    if (date > to || (rule.until !== null && date > rule.until)) break;
    if (date >= from) dates.push(date);
  }
  return dates;
}

/** The event moved to one of its dates: start and end keep their times and their distance. */
export function onDate<E extends RepeatingFields>(event: E, date: string): E {
  const first = event.start_date.slice(0, 10);
  if (date === first) return event;
  const shift = toUtc(date) - toUtc(first);
  const move = (stored: string) => fromUtc(toUtc(stored.slice(0, 10)) + shift) + stored.slice(10);
  return { ...event, start_date: move(event.start_date), end_date: event.end_date ? move(event.end_date) : null };
}

/**
 * Every showing of the events between `from` and `to` (dates), by start: a repeating event once per
 * date it falls on. An event given twice (from the range's list and the repeating list) counts once.
 */
export function expandEvents<E extends RepeatingFields>(events: readonly E[], from: string, to: string): E[] {
  const seen = new Set<string>();
  const out: E[] = [];
  for (const e of events) {
    if (seen.has(e.id)) continue;
    seen.add(e.id);
    for (const date of occurrenceDates(e, from, to)) out.push(onDate(e, date));
  }
  return out.sort((a, b) => (a.start_date < b.start_date ? -1 : a.start_date > b.start_date ? 1 : 0));
}

const WEEKDAYS = ["Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"];

/** The repetition in plain words for an event on `date` ("Jede Woche am Dienstag"); "" for none. */
export function describeRepetition(ruleText: string | null | undefined, date: string): string {
  if (!ruleText) return "";
  const rule = parseRule(ruleText);
  if (!rule) return `Wiederholung: ${ruleText}`;
  const valid = /^\d{4}-\d{2}-\d{2}/.test(date);
  const weekday = valid ? WEEKDAYS[new Date(toUtc(date)).getUTCDay()] : "";
  const day = valid ? Number(date.slice(8, 10)) : 0;
  const month = valid ? MONTH_NAMES[Number(date.slice(5, 7)) - 1] : "";
  let text: string;
  switch (rule.freq) {
    case "DAILY":
      text = rule.interval === 1 ? "Jeden Tag" : `Alle ${rule.interval} Tage`;
      break;
    case "WEEKLY":
      text = (rule.interval === 1 ? "Jede Woche" : `Alle ${rule.interval} Wochen`) + (weekday ? ` am ${weekday}` : "");
      break;
    case "MONTHLY":
      text = (rule.interval === 1 ? "Jeden Monat" : `Alle ${rule.interval} Monate`) + (day ? ` am ${day}.` : "");
      break;
    case "YEARLY":
      text = (rule.interval === 1 ? "Jedes Jahr" : `Alle ${rule.interval} Jahre`) + (day ? ` am ${day}. ${month}` : "");
      break;
  }
  if (rule.until) text += `, bis ${rule.until.slice(8, 10)}.${rule.until.slice(5, 7)}.${rule.until.slice(0, 4)}`;
  if (rule.count !== null) text += `, ${rule.count}-mal`;
  return text;
}

interface Upcoming {
  id: string;
  title: string;
  start_date: string;
  event_type: string;
  location: string | null;
}

/**
 * The dashboard's next events: the coming single events and every coming date of the repeating
 * ones (not cancelled) from `today` on, by start, the first `limit`.
 */
export function nextEvents<U extends Upcoming>(
  upcoming: readonly U[],
  repeating: ReadonlyArray<Upcoming & RepeatingFields & { cancelled: number }>,
  today: string,
  limit: number,
): Upcoming[] {
  const repeatingIds = new Set(repeating.map((e) => e.id));
  const horizon = `${Number(today.slice(0, 4)) + 1}${today.slice(4)}`;
  const dates = expandEvents(
    repeating.filter((e) => e.cancelled === 0),
    today,
    horizon,
  ).map(({ id, title, start_date, event_type, location }) => ({ id, title, start_date, event_type, location }));
  const single = upcoming.filter((e) => !repeatingIds.has(e.id));
  return [...single, ...dates]
    .sort((a, b) => (a.start_date < b.start_date ? -1 : a.start_date > b.start_date ? 1 : 0))
    .slice(0, limit);
}
