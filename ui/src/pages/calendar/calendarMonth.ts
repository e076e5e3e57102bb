// The arithmetic of the calendar screen: which month is shown, which range is asked for, which
// cells the grid has, and how the start and end of an event are written.
//
// Events store their start as local date-time text without a zone ("2025-03-05T18:00:00") or,
// from older data, as a date alone ("2025-03-05"), and the back end selects a month by comparing
// that text with the bounds it is given. The bounds are therefore written in the same local
// form: UTC instants ("…Z") would shift the month by the zone offset and drop events at the
// start or end of the month (in Berlin from 22:00 on the last day in summer, in Tokyo from
// 15:00), and a date alone on the 1st would sort before any time of that day.

import { MONTH_NAMES } from "../../lib/format";

const pad2 = (n: number) => String(n).padStart(2, "0");

export const WEEKDAY_HEADINGS: readonly string[] = ["Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"];

/** A calendar month; `month` counts from 0 (January) like Date. */
export interface Month {
  year: number;
  month: number;
}

export function monthOf(date: Date): Month {
  return { year: date.getFullYear(), month: date.getMonth() };
}

/** The month `delta` months before (negative) or after the given one. */
export function addMonths(m: Month, delta: number): Month {
  const index = m.year * 12 + m.month + delta;
  return { year: Math.floor(index / 12), month: ((index % 12) + 12) % 12 };
}

export function monthHeading(m: Month): string {
  return `${MONTH_NAMES[m.month]} ${m.year}`;
}

export function daysInMonth(m: Month): number {
  return new Date(m.year, m.month + 1, 0).getDate();
}

/** "YYYY-MM-DD" of a day of the month. */
export function isoDay(m: Month, day: number): string {
  return `${m.year}-${pad2(m.month + 1)}-${pad2(day)}`;
}

/** The local calendar date of an instant as "YYYY-MM-DD". */
export function localIsoDate(date: Date): string {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

/** Empty cells before the 1st in a grid whose weeks start on Monday (none when the 1st is a Monday). */
export function leadingBlanks(m: Month): number {
  return (new Date(m.year, m.month, 1).getDay() + 6) % 7;
}

/** The bounds of `list_events` for a month: every start on one of its days lies between them. */
export function monthRange(m: Month): { from: string; to: string } {
  return { from: isoDay(m, 1), to: `${isoDay(m, daysInMonth(m))}T23:59:59` };
}

interface Dated {
  start_date: string;
}

/** The events of one day, in the given order: those whose start begins with the day's date. */
export function eventsOnDay<E extends Dated>(events: readonly E[], day: string): E[] {
  return events.filter((e) => e.start_date.startsWith(day));
}

/** A day cell shows at most two events; the rest are counted as "+N weitere". */
export function dayChips<E>(events: readonly E[]): { shown: E[]; more: string | null } {
  const shown = events.slice(0, 2);
  const rest = events.length - shown.length;
  return { shown, more: rest > 0 ? `+${rest} weitere` : null };
}

/** The month's events for the list view: those starting in the month, by start text. */
export function eventsOfMonth<E extends Dated>(events: readonly E[], m: Month): E[] {
  const prefix = `${m.year}-${pad2(m.month + 1)}-`;
  return events
    .filter((e) => e.start_date.startsWith(prefix))
    .sort((a, b) => (a.start_date < b.start_date ? -1 : a.start_date > b.start_date ? 1 : 0));
}

/** Start or end as sent: the date, "T", the time as HH:MM and ":00", without a zone. */
export function localDateTime(date: string, time: string): string {
  return `${date}T${time}:00`;
}

export const DEFAULT_FROM = "18:00";
export const DEFAULT_TO = "20:00";

/** The date part of a stored start ("2025-03-05T18:00:00" or "2025-03-05"). */
export function datePart(stored: string): string {
  const t = stored.indexOf("T");
  return t < 0 ? stored : stored.slice(0, t);
}

/** HH:MM of a stored date-time, or `fallback` when it has no time part. */
export function timePart(stored: string | null | undefined, fallback: string): string {
  if (!stored) return fallback;
  const t = stored.indexOf("T");
  if (t < 0) return fallback;
  const time = stored.slice(t + 1, t + 6);
  return /^\d{2}:\d{2}$/.test(time) ? time : fallback;
}

function germanDate(stored: string): string {
  const d = datePart(stored);
  return /^\d{4}-\d{2}-\d{2}$/.test(d) ? `${d.slice(8, 10)}.${d.slice(5, 7)}.${d.slice(0, 4)}` : stored;
}

/**
 * When an event takes place, in German: "18.12.2026, 18:00 – 20:00 Uhr", "18.12.2026, 18:00 Uhr",
 * "18.12.2026" for a day without time, and both dates when it ends on another day.
 */
export function eventWhen(start: string, end: string | null | undefined): string {
  const startTime = timePart(start, "");
  const endTime = end ? timePart(end, "") : "";
  const startText = germanDate(start);
  if (!end || datePart(end) === datePart(start)) {
    if (!startTime) return endTime ? `${startText}, bis ${endTime} Uhr` : startText;
    return endTime && endTime !== startTime ? `${startText}, ${startTime} – ${endTime} Uhr` : `${startText}, ${startTime} Uhr`;
  }
  const from = startTime ? `${startText}, ${startTime} Uhr` : startText;
  const to = endTime ? `${germanDate(end)}, ${endTime} Uhr` : germanDate(end);
  return `${from} – ${to}`;
}
