import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { eurosToCents, formatDate, formatDateTime, formatEuro, todayIso } from "./format";

const NBSP = "\u00a0";
const originalTz = process.env.TZ;

function inZone(tz: string) {
  beforeEach(() => {
    process.env.TZ = tz;
  });
  afterEach(() => {
    process.env.TZ = originalTz;
  });
}

describe("formatEuro", () => {
  it.each([
    [0, `0,00${NBSP}€`],
    [5, `0,05${NBSP}€`],
    [-5, `-0,05${NBSP}€`],
    [99, `0,99${NBSP}€`],
    [100, `1,00${NBSP}€`],
    [123456, `1.234,56${NBSP}€`],
    [100000, `1.000,00${NBSP}€`],
    [-123456789, `-1.234.567,89${NBSP}€`],
    [100000000000, `1.000.000.000,00${NBSP}€`],
  ])("%d cents → %s", (cents, text) => {
    expect(formatEuro(cents)).toBe(text);
  });
});

describe("eurosToCents", () => {
  it.each<[string | number, number | null]>([
    ["120.00", 12000],
    ["120,50", 12050], // the German decimal comma
    ["120.5", 12050],
    ["120,5", 12050],
    ["19.99", 1999],
    ["19,99", 1999],
    ["0.29", 29], // 0.29 * 100 is 28.999999999999996 in binary floating point
    ["1.005", 101], // exactly half a cent: rounded upward, also where a double would not
    ["1.004", 100],
    ["0.005", 1],
    ["0,1", 10],
    [",5", 50],
    ["7,", 700],
    [" 7 ", 700],
    ["12 €", 1200],
    ["-2,5", -250],
    ["1.234,56", 123456], // thousands grouping, German
    ["1,234.56", 123456], // and English
    ["1.234.567", 123456700],
    ["9999999999999", 999999999999900], // 13 digits: the largest accepted
    ["99999999999999", null], // 14 digits: refused rather than rounded
    [19.99, 1999],
    [0.29, 29],
    ["", null],
    ["   ", null],
    ["-", null],
    [",", null],
    ["abc", null],
    ["12,50,3", null],
    ["1.23,4", null], // grouping of two digits is no grouping
    ["1e3", null],
    ["Infinity", null],
    [Number.NaN, null],
  ])("%j → %j", (input, cents) => {
    expect(eurosToCents(input)).toBe(cents);
  });
});

describe("formatDate in Berlin", () => {
  inZone("Europe/Berlin");
  it.each<[string | null | undefined, string]>([
    ["", ""],
    [null, ""],
    [undefined, ""],
    ["2025-03-05", "05.03.2025"],
    ["2025-03-05T18:00:00", "05.03.2025"], // no zone: already local time
    ["2025-03-05 18:00:00", "05.03.2025"], // the database's own timestamp form
    ["2025-03-05T23:30:00+00:00", "06.03.2025"], // UTC instant after local midnight
    ["2025-03-05T23:30:00Z", "06.03.2025"],
    ["2025-12-31T23:30:00.123Z", "01.01.2026"],
    ["kein Datum", "kein Datum"],
  ])("%j → %j", (text, shown) => {
    expect(formatDate(text)).toBe(shown);
  });
});

describe("formatDate west of Greenwich", () => {
  inZone("America/New_York");
  it.each([
    ["2025-03-05", "05.03.2025"], // a calendar day stays that day
    ["2025-03-05T02:00:00Z", "04.03.2025"], // an instant is shown in local time
    ["2025-03-05T02:00:00", "05.03.2025"],
  ])("%j → %j", (text, shown) => {
    expect(formatDate(text)).toBe(shown);
  });
});

describe("formatDateTime in Berlin", () => {
  inZone("Europe/Berlin");
  it.each<[string | null, string]>([
    ["", ""],
    [null, ""],
    ["2025-03-05T18:00:00", "05.03.2025, 18:00"],
    ["2025-03-05T18:00", "05.03.2025, 18:00"],
    ["2025-03-05T17:00:00+00:00", "05.03.2025, 18:00"], // winter: UTC+1
    ["2025-07-01T10:15:00Z", "01.07.2025, 12:15"], // summer: UTC+2
    ["2025-07-01T10:15:00+02:00", "01.07.2025, 10:15"],
    ["2025-03-05 08:05:00", "05.03.2025, 08:05"],
    ["2025-03-05", "05.03.2025, 00:00"],
  ])("%j → %j", (text, shown) => {
    expect(formatDateTime(text)).toBe(shown);
  });
});

describe("todayIso around local midnight in Berlin", () => {
  inZone("Europe/Berlin");
  afterEach(() => {
    vi.useRealTimers();
  });
  it.each([
    // [clock in UTC, local day of month, expected result]
    ["2025-03-05T22:59:00Z", 5, "2025-03-05"], // 23:59 local
    ["2025-03-05T23:00:00Z", 6, "2025-03-06"], // 00:00 local: already the new day
    ["2025-03-05T23:30:00Z", 6, "2025-03-06"], // 00:30 local, the UTC day is still the 5th
    ["2025-03-06T00:30:00Z", 6, "2025-03-06"], // 01:30 local
    ["2025-06-30T21:59:00Z", 30, "2025-06-30"], // 23:59 local in summer (UTC+2)
    ["2025-06-30T22:30:00Z", 1, "2025-07-01"], // 00:30 local in summer
    ["2025-12-31T23:30:00Z", 1, "2026-01-01"], // New Year's night belongs to the new year
  ])("clock %s (local day %i) → %s", (utc, localDay, expected) => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(utc));
    expect(new Date().getDate()).toBe(localDay); // the zone really is in force
    expect(todayIso()).toBe(expected);
  });
});
