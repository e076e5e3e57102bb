// Runs once per time zone (New York, Tokyo, Berlin; see vite.config.ts): the calendar must show
// the same days and ask for the same events wherever the computer stands, also in the months in
// which daylight saving time starts (March) and ends (October in Europe, November in America).
import { describe, expect, test } from "vitest";
import {
  addMonths,
  dayChips,
  daysInMonth,
  eventsOfMonth,
  eventsOnDay,
  leadingBlanks,
  localIsoDate,
  monthHeading,
  monthRange,
  type Month,
} from "./calendarMonth";

const zone = process.env.TZ ?? "";

test("runs in the time zone the project names", () => {
  expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe(zone);
});

describe("grid", () => {
  test.each([
    // [year, month (0-based), weekday of the 1st, leading cells, days]
    [2025, 5, "Sonntag", 6, 30],
    [2026, 2, "Sonntag (Sommerzeit beginnt)", 6, 31],
    [2025, 8, "Montag", 0, 30],
    [2025, 11, "Montag", 0, 31],
    [2025, 1, "Samstag", 5, 28],
    [2024, 1, "Donnerstag, Schaltjahr", 3, 29],
    [2025, 2, "Samstag (Sommerzeit beginnt)", 5, 31],
    [2025, 9, "Mittwoch (Sommerzeit endet in Europa)", 2, 31],
    [2025, 10, "Samstag (Sommerzeit endet in Amerika)", 5, 30],
  ])("%i-%i starts on %s: %i empty cells, %i days", (year, month, _weekday, blanks, days) => {
    const m: Month = { year, month };
    expect(leadingBlanks(m)).toBe(blanks);
    expect(daysInMonth(m)).toBe(days);
  });

  test.each([
    [{ year: 2025, month: 11 }, 1, { year: 2026, month: 0 }, "Januar 2026"],
    [{ year: 2025, month: 0 }, -1, { year: 2024, month: 11 }, "Dezember 2024"],
    [{ year: 2025, month: 2 }, 0, { year: 2025, month: 2 }, "März 2025"],
    [{ year: 2025, month: 1 }, 13, { year: 2026, month: 2 }, "März 2026"],
  ])("%o stepped by %i is %o", (from, delta, want, heading) => {
    expect(addMonths(from, delta)).toEqual(want);
    expect(monthHeading(addMonths(from, delta))).toBe(heading);
  });

  // Shortly after local midnight the UTC date is still the day before east of Greenwich, and
  // shortly before it the next day already west of it; today's cell follows the local date.
  test.each([
    [new Date(2025, 2, 1, 0, 30), "2025-03-01"],
    [new Date(2025, 2, 31, 23, 30), "2025-03-31"],
    [new Date(2025, 2, 30, 3, 30), "2025-03-30"],
    [new Date(2025, 9, 26, 2, 30), "2025-10-26"],
    [new Date(2025, 10, 2, 1, 30), "2025-11-02"],
  ])("the local date of %s is %s", (instant, want) => {
    expect(localIsoDate(instant)).toBe(want);
  });
});

// The back end compares start texts with the bounds byte by byte, as JavaScript compares strings
// of ASCII characters.
function listed(start: string, range: { from: string; to: string }): boolean {
  return start >= range.from && start <= range.to;
}

describe("the month asked for", () => {
  const months: Array<[string, Month, string, string, string]> = [
    // name, month, last day of the month before, first and last day
    ["März 2025", { year: 2025, month: 2 }, "2025-02-28", "2025-03-01", "2025-03-31"],
    ["Oktober 2025", { year: 2025, month: 9 }, "2025-09-30", "2025-10-01", "2025-10-31"],
    ["November 2025", { year: 2025, month: 10 }, "2025-10-31", "2025-11-01", "2025-11-30"],
    ["März 2026", { year: 2026, month: 2 }, "2026-02-28", "2026-03-01", "2026-03-31"],
    ["Dezember 2025", { year: 2025, month: 11 }, "2025-11-30", "2025-12-01", "2025-12-31"],
  ];

  test.each(months)("%s holds every start on its days and none of its neighbours", (_n, m, before, first, last) => {
    const range = monthRange(m);
    const next = localIsoDate(new Date(m.year, m.month + 1, 1));
    const inside = [first, `${first}T00:00:00`, `${first}T08:00:00`, `${last}T18:00:00`, `${last}T23:59:00`, last];
    const outside = [`${before}T23:59:00`, before, next, `${next}T00:00:00`];
    for (const start of inside) expect(listed(start, range), start).toBe(true);
    for (const start of outside) expect(listed(start, range), start).toBe(false);
  });

  test("is the same text in every time zone", () => {
    expect(monthRange({ year: 2025, month: 2 })).toEqual({ from: "2025-03-01", to: "2025-03-31T23:59:59" });
    expect(monthRange({ year: 2024, month: 1 })).toEqual({ from: "2024-02-01", to: "2024-02-29T23:59:59" });
  });
});

describe("events in the grid and the list", () => {
  const ev = (id: string, start_date: string) => ({ id, start_date });

  test("a day holds the events whose start begins with its date, in the cache's order", () => {
    const events = [ev("a", "2025-03-10T18:00:00"), ev("b", "2025-03-01T09:00:00"), ev("c", "2025-03-01"), ev("d", "2025-03-01T07:00:00")];
    expect(eventsOnDay(events, "2025-03-01").map((e) => e.id)).toEqual(["b", "c", "d"]);
    expect(eventsOnDay(events, "2025-03-10").map((e) => e.id)).toEqual(["a"]);
    expect(eventsOnDay(events, "2025-03-11")).toEqual([]);
  });

  test.each([
    [0, 0, null],
    [1, 1, null],
    [2, 2, null],
    [3, 2, "+1 weitere"],
    [5, 2, "+3 weitere"],
  ])("%i events on a day show %i chips and %s", (count, shown, more) => {
    const chips = dayChips(Array.from({ length: count }, (_, i) => i));
    expect(chips.shown).toEqual(Array.from({ length: shown }, (_, i) => i));
    expect(chips.more).toBe(more);
  });

  test("the list shows the month's events by start text, not one created for another month", () => {
    const events = [
      ev("late", "2025-03-31T20:00:00"),
      ev("april", "2025-04-02T18:00:00"),
      ev("dateOnly", "2025-03-05"),
      ev("early", "2025-03-05T07:00:00"),
      ev("feb", "2025-02-28T23:00:00"),
    ];
    expect(eventsOfMonth(events, { year: 2025, month: 2 }).map((e) => e.id)).toEqual(["dateOnly", "early", "late"]);
  });
});
