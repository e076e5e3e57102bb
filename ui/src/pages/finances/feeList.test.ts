import { describe, expect, it } from "vitest";
import { collectSelected, feeListQuery, paymentQuestion, type FeeFilters } from "./feeLogic";

const none: FeeFilters = { status: "", search: "", categoryId: "", year: "" };
const byDue = { column: "due_date", direction: "asc" as const };

describe("feeListQuery", () => {
  it.each([
    ["no filters: only the order", none, byDue, { sort: "due_date", descending: false }],
    ["descending", none, { column: "amount", direction: "desc" as const }, { sort: "amount", descending: true }],
    ["status", { ...none, status: "open" }, byDue, { sort: "due_date", descending: false, statusFilter: "open" }],
    ["search trimmed", { ...none, search: "  Meier " }, byDue, { sort: "due_date", descending: false, search: "Meier" }],
    ["blank search left out", { ...none, search: "   " }, byDue, { sort: "due_date", descending: false }],
    ["category", { ...none, categoryId: "c1" }, byDue, { sort: "due_date", descending: false, categoryId: "c1" }],
    ["year", { ...none, year: "2026" }, byDue, { sort: "due_date", descending: false, year: 2026 }],
    ["year half typed", { ...none, year: "20" }, byDue, { sort: "due_date", descending: false, year: 20 }],
    ["year of five digits left out", { ...none, year: "20261" }, byDue, { sort: "due_date", descending: false }],
    ["year not a number left out", { ...none, year: "2026e1" }, byDue, { sort: "due_date", descending: false }],
    ["negative year left out", { ...none, year: "-5" }, byDue, { sort: "due_date", descending: false }],
  ])("%s", (_name, filters, sort, expected) => {
    expect(feeListQuery(filters, sort)).toEqual(expected);
  });
});

// A list of `n` open items "f0" … read by pages as the program would hand them out.
function pages(n: number) {
  const all = Array.from({ length: n }, (_, i) => ({ id: `f${i}`, amount: 100 + i }));
  const asked: Array<[number, number]> = [];
  const fetchPage = (offset: number, limit: number) => {
    asked.push([offset, limit]);
    return Promise.resolve({ rows: all.slice(offset, offset + limit), total: n });
  };
  return { fetchPage, asked };
}

describe("collectSelected", () => {
  it("reads only as many pages as it needs, and keeps the order of the selection", async () => {
    const { fetchPage, asked } = pages(25);
    const r = await collectSelected(new Set(["f12", "f3"]), fetchPage, 10);
    expect(r.found.map((f) => f.id)).toEqual(["f12", "f3"]);
    expect(r.missing).toEqual([]);
    expect(asked).toEqual([
      [0, 10],
      [10, 10],
    ]);
  });

  it("finds items on the last page, whether it is full or not", async () => {
    for (const n of [20, 21]) {
      const { fetchPage } = pages(n);
      const last = `f${n - 1}`;
      expect((await collectSelected(new Set([last]), fetchPage, 10)).found.map((f) => f.id)).toEqual([last]);
    }
  });

  it("names the ids the pages no longer hold and stops at the end", async () => {
    const { fetchPage, asked } = pages(15);
    const r = await collectSelected(new Set(["f1", "gone"]), fetchPage, 10);
    expect(r.found.map((f) => f.id)).toEqual(["f1"]);
    expect(r.missing).toEqual(["gone"]);
    expect(asked).toHaveLength(2);
  });

  it("stops on an empty page even when the count said more (rows deleted meanwhile)", async () => {
    const asked: number[] = [];
    const r = await collectSelected(new Set(["x"]), (offset) => {
      asked.push(offset);
      return Promise.resolve({ rows: [], total: 1000 });
    });
    expect(r.missing).toEqual(["x"]);
    expect(asked).toEqual([0]);
  });

  it("asks nothing for an empty selection", async () => {
    const { fetchPage, asked } = pages(5);
    expect(await collectSelected(new Set(), fetchPage)).toEqual({ found: [], missing: [] });
    expect(asked).toEqual([]);
  });

  it("passes a failed read on", async () => {
    await expect(collectSelected(new Set(["a"]), () => Promise.reject(new Error("database is locked")))).rejects.toThrow("database is locked");
  });
});

describe("paymentQuestion", () => {
  it.each([
    [1, 12050, "1 Beitrag über 120,50\u00a0€ als bezahlt (Überweisung) verbuchen?"],
    [3, 30000, "3 Beiträge über zusammen 300,00\u00a0€ als bezahlt (Überweisung) verbuchen?"],
  ])("%i item(s)", (count, cents, text) => {
    expect(paymentQuestion(count, cents)).toBe(text);
  });
});
