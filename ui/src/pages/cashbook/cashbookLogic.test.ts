import { describe, expect, it } from "vitest";
import { bookingEntry, bookingReady, cashbookQuery, invalidAmountsText, parseTaxCategories, yearOptions } from "./cashbookLogic";

describe("year list", () => {
  it("holds the current year and the four before it, newest first", () => {
    expect(yearOptions(2026)).toEqual([2026, 2025, 2024, 2023, 2022]);
  });
});

describe("tax categories from the club setting", () => {
  it.each([
    [null, []],
    ["", []],
    ["abc", []],
    ['{"a":1}', []],
    ['"Zweckbetrieb"', []],
    ["[]", []],
    ['["Ideeller Bereich","Zweckbetrieb"]', ["Ideeller Bereich", "Zweckbetrieb"]],
    // Entries that cannot be offered as a choice are left out.
    ['["Zweckbetrieb", 3, null, "", "  "]', ["Zweckbetrieb"]],
  ])("%j offers %j", (value, list) => {
    expect(parseTaxCategories(value)).toEqual(list);
  });
});

describe("the booked entry", () => {
  const form = {
    entryType: "expense" as const,
    date: "2025-02-03",
    description: "  Bälle  ",
    category: "Material",
    taxCategory: "",
    memberId: "",
  };

  it("uses the year shown, the trimmed text and null for no tax category or receipt", () => {
    expect(bookingEntry(form, "club", 2024, 1999, null)).toEqual({
      club_id: "club",
      date: "2025-02-03",
      description: "Bälle",
      category: "Material",
      amount: 1999,
      entry_type: "expense",
      fiscal_year: 2024,
      receipt_path: null,
      tax_category: null,
      member_id: null,
    });
  });

  it.each([
    ["income", "m1", "m1"],
    ["income", "", null],
    ["expense", "m1", null],
  ] as const)("a %s with member %j links %j", (entryType, memberId, linked) => {
    expect(bookingEntry({ ...form, entryType, memberId }, "club", 2025, 500, null).member_id).toBe(linked);
  });

  it("sends a chosen tax category and the stored receipt's path", () => {
    const e = bookingEntry({ ...form, taxCategory: "Zweckbetrieb" }, "club", 2025, 500, "/data/receipts/x_Beleg.pdf");
    expect(e.tax_category).toBe("Zweckbetrieb");
    expect(e.receipt_path).toBe("/data/receipts/x_Beleg.pdf");
  });

  it.each([
    ["Bälle", "19,99", false, true],
    ["   ", "19,99", false, false],
    ["Bälle", "", false, false],
    ["Bälle", "19,99", true, false],
  ])("description %j, amount %j, busy %s: ready %s", (description, amount, busy, ready) => {
    expect(bookingReady(description, amount, busy)).toBe(ready);
  });
});

describe("cashbookQuery", () => {
  const byNumber = { column: "entry_number", direction: "asc" as const };
  it.each([
    ["the year and the order only", "", "", byNumber, { year: 2026, sort: "entry_number", descending: false }],
    ["income", "income", "", byNumber, { year: 2026, sort: "entry_number", descending: false, entryType: "income" }],
    ["expense", "expense", "", byNumber, { year: 2026, sort: "entry_number", descending: false, entryType: "expense" }],
    ["an unknown type is no filter", "transfer", "", byNumber, { year: 2026, sort: "entry_number", descending: false }],
    ["search trimmed", "", "  Miete ", byNumber, { year: 2026, sort: "entry_number", descending: false, search: "Miete" }],
    ["blank search left out", "", "  ", byNumber, { year: 2026, sort: "entry_number", descending: false }],
    ["descending by date", "", "", { column: "date", direction: "desc" as const }, { year: 2026, sort: "date", descending: true }],
  ])("%s", (_name, type, search, sort, expected) => {
    expect(cashbookQuery(2026, type, search, sort)).toEqual(expected);
  });
});

describe("invalidAmountsText", () => {
  it.each([
    [-1, null],
    [0, null],
    [1, "Eine Buchung hat einen ungültigen Betrag. Sie ist markiert und fehlt in den Summen, bis der Betrag korrigiert ist."],
    [2, "2 Buchungen haben einen ungültigen Betrag. Sie sind markiert und fehlen in den Summen, bis die Beträge korrigiert sind."],
  ])("%i", (count, text) => {
    expect(invalidAmountsText(count)).toBe(text);
  });
});
