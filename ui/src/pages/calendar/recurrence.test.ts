import { describe, expect, test } from "vitest";
import { eventWhen } from "./calendarMonth";
import { describeRepetition, expandEvents, nextEvents, occurrenceDates, parseRule } from "./recurrence";

const ev = (start_date: string, recurrence_rule: string | null, end_date: string | null = null, id = "e1") => ({
  id,
  start_date,
  end_date,
  recurrence_rule,
});

describe("occurrenceDates", () => {
  test.each([
    ["weekly from a Tuesday, the whole next month", ev("2026-12-01T18:00:00", "FREQ=WEEKLY"), "2027-01-01", "2027-01-31", ["2027-01-05", "2027-01-12", "2027-01-19", "2027-01-26"]],
    ["weekly, the month it starts in, from its first date", ev("2026-12-15T18:00:00", "FREQ=WEEKLY"), "2026-12-01", "2026-12-31", ["2026-12-15", "2026-12-22", "2026-12-29"]],
    ["every two weeks across the year's end", ev("2026-12-22T18:00:00", "FREQ=WEEKLY;INTERVAL=2"), "2026-12-01", "2027-01-31", ["2026-12-22", "2027-01-05", "2027-01-19"]],
    ["monthly on the 31st skips the short months", ev("2027-01-31", "FREQ=MONTHLY"), "2027-01-01", "2027-05-31", ["2027-01-31", "2027-03-31", "2027-05-31"]],
    ["yearly", ev("2024-02-10", "FREQ=YEARLY"), "2026-01-01", "2026-12-31", ["2026-02-10"]],
    ["no repetition before its start", ev("2027-03-02T18:00:00", "FREQ=WEEKLY"), "2027-02-01", "2027-02-28", []],
    ["until, inclusive", ev("2027-01-05", "FREQ=WEEKLY;UNTIL=20270119"), "2027-01-01", "2027-12-31", ["2027-01-05", "2027-01-12", "2027-01-19"]],
    ["count", ev("2027-01-05", "FREQ=WEEKLY;COUNT=2"), "2027-01-01", "2027-12-31", ["2027-01-05", "2027-01-12"]],
    ["a single event inside the range", ev("2027-01-05T10:00:00", null), "2027-01-01", "2027-01-31", ["2027-01-05"]],
    ["a single event outside the range", ev("2027-02-05T10:00:00", null), "2027-01-01", "2027-01-31", []],
    ["a rule this program does not know shows the first date only", ev("2027-01-05", "FREQ=HOURLY"), "2027-01-01", "2027-01-31", ["2027-01-05"]],
  ])("%s", (_what, event, from, to, dates) => {
    expect(occurrenceDates(event, from, to)).toEqual(dates);
  });

  test("the dates do not depend on summer time (last Sunday of March and October)", () => {
    expect(occurrenceDates(ev("2027-03-21T18:00:00", "FREQ=WEEKLY"), "2027-03-21", "2027-04-04")).toEqual([
      "2027-03-21",
      "2027-03-28",
      "2027-04-04",
    ]);
  });
});

describe("expandEvents", () => {
  test("a repeating event given twice counts once; each showing keeps its times and its length", () => {
    const weekly = ev("2026-12-29T18:00:00", "FREQ=WEEKLY", "2026-12-29T20:00:00", "w");
    const single = ev("2027-01-10T09:00:00", null, null, "s");
    const shown = expandEvents([weekly, single, weekly], "2027-01-01", "2027-01-14");
    expect(shown.map((e) => `${e.id} ${e.start_date} ${e.end_date}`)).toEqual([
      "w 2027-01-05T18:00:00 2027-01-05T20:00:00",
      "s 2027-01-10T09:00:00 null",
      "w 2027-01-12T18:00:00 2027-01-12T20:00:00",
    ]);
  });
});

describe("describeRepetition", () => {
  test.each([
    [null, "2026-12-15", ""],
    ["FREQ=WEEKLY", "2026-12-15", "Jede Woche am Dienstag"],
    ["FREQ=WEEKLY;INTERVAL=2", "2026-12-18", "Alle 2 Wochen am Freitag"],
    ["FREQ=MONTHLY", "2026-12-18", "Jeden Monat am 18."],
    ["FREQ=YEARLY", "2026-12-18", "Jedes Jahr am 18. Dezember"],
    ["FREQ=WEEKLY;UNTIL=20270331", "2026-12-15", "Jede Woche am Dienstag, bis 31.03.2027"],
    ["FREQ=SECONDLY", "2026-12-15", "Wiederholung: FREQ=SECONDLY"],
  ])("%s on %s → %j", (rule, date, text) => {
    expect(describeRepetition(rule, date)).toBe(text);
  });

  test("an interval below 1 is no rule", () => {
    expect(parseRule("FREQ=WEEKLY;INTERVAL=0")).toBeNull();
  });
});

describe("eventWhen", () => {
  test.each([
    ["2026-12-18T18:00:00", "2026-12-18T20:00:00", "18.12.2026, 18:00 – 20:00 Uhr"],
    ["2026-12-18T18:00:00", null, "18.12.2026, 18:00 Uhr"],
    ["2026-12-18T18:00:00", "2026-12-18T18:00:00", "18.12.2026, 18:00 Uhr"],
    ["2026-12-18", null, "18.12.2026"],
    ["2026-12-18", "2026-12-18", "18.12.2026"],
    ["2026-12-18T18:00:00", "2026-12-19T02:00:00", "18.12.2026, 18:00 Uhr – 19.12.2026, 02:00 Uhr"],
    ["2026-12-18", "2026-12-20", "18.12.2026 – 20.12.2026"],
  ])("%s to %s → %j", (start, end, text) => {
    expect(eventWhen(start, end)).toBe(text);
  });
});

describe("nextEvents", () => {
  test("repeating events appear on each coming date, single ones once, cancelled ones never", () => {
    const upcoming = [
      { id: "s", title: "Feier", start_date: "2026-12-20T19:00:00", event_type: "social", location: null },
      { id: "w", title: "Training", start_date: "2026-12-16T18:00:00", event_type: "training", location: "Halle" },
    ];
    const base = { event_type: "training", location: "Halle", end_date: null };
    const repeating = [
      { ...base, id: "w", title: "Training", start_date: "2026-12-02T18:00:00", recurrence_rule: "FREQ=WEEKLY", cancelled: 0 },
      { ...base, id: "x", title: "Abgesagt", start_date: "2026-12-01T18:00:00", recurrence_rule: "FREQ=WEEKLY", cancelled: 1 },
    ];
    expect(nextEvents(upcoming, repeating, "2026-12-15", 4).map((e) => `${e.id} ${e.start_date}`)).toEqual([
      "w 2026-12-16T18:00:00",
      "s 2026-12-20T19:00:00",
      "w 2026-12-23T18:00:00",
      "w 2026-12-30T18:00:00",
    ]);
  });
});
