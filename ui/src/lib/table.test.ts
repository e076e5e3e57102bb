import { describe, expect, it } from "vitest";
import { headingState, matchesSearch, nextSort, sortableNumber, sortRows, toggleEachShown, toggleOne } from "./table";

const names = (rows: { n: string | null }[]) => rows.map((r) => r.n);

describe("sortRows", () => {
  it("orders German names as a German reader expects", () => {
    const rows = ["Zander", "Öztürk", "Müller", "Mueller", "Abel", "ärger", "Schulz", "Straße", "Strasser"].map((n) => ({ n }));
    expect(names(sortRows(rows, (r) => r.n, "asc"))).toEqual([
      "Abel",
      "ärger",
      "Mueller",
      "Müller",
      "Öztürk",
      "Schulz",
      "Straße",
      "Strasser",
      "Zander",
    ]);
  });

  it("puts missing values first ascending and last descending, keeping ties in their order", () => {
    const rows = [{ n: "b", i: 1 }, { n: null, i: 2 }, { n: "a", i: 3 }, { n: "b", i: 4 }, { n: "", i: 5 }];
    expect(sortRows(rows, (r) => r.n, "asc").map((r) => r.i)).toEqual([2, 5, 3, 1, 4]);
    expect(sortRows(rows, (r) => r.n, "desc").map((r) => r.i)).toEqual([1, 4, 3, 2, 5]);
  });

  it("sorts stored status values, not their labels", () => {
    const rows = ["pending", "active", "inactive", "exited"].map((n) => ({ n }));
    expect(names(sortRows(rows, (r) => r.n, "asc"))).toEqual(["active", "exited", "inactive", "pending"]);
  });

  it("leaves the input untouched", () => {
    const rows = [{ n: "b" }, { n: "a" }];
    sortRows(rows, (r) => r.n, "asc");
    expect(names(rows)).toEqual(["b", "a"]);
  });
});

describe("nextSort", () => {
  it.each([
    [{ column: "last_name", direction: "asc" as const }, "last_name", { column: "last_name", direction: "desc" }],
    [{ column: "last_name", direction: "desc" as const }, "last_name", { column: "last_name", direction: "asc" }],
    [{ column: "last_name", direction: "desc" as const }, "status", { column: "status", direction: "asc" }],
  ])("%j clicked on %s → %j", (current, column, next) => {
    expect(nextSort(current, column)).toEqual(next);
  });
});

describe("matchesSearch", () => {
  it.each<[Array<string | null>, string, boolean]>([
    [["Max", "Muster", null], "MAX", true],
    [["Anna", "Berg", "maxi@example.org"], "max", true],
    [["Anna", "Berg", null, null], "max", false], // missing fields never match
    [["Jürgen", "Öl"], "ÖL", true],
    [["Anna"], "", true],
    [["M-17"], "m-1", true],
    // Folded as every search: umlauts written out, accents dropped.
    [["Müller"], "mueller", true],
    [["MUELLER"], "müll", true],
    [["José"], "jose", true],
    [["Muller"], "müller", false],
  ])("%j with %j → %j", (fields, search, hit) => {
    expect(matchesSearch(fields, search)).toBe(hit);
  });
});

describe("selection", () => {
  it("heading checkbox flips every shown row one by one", () => {
    const next = toggleEachShown(new Set(["a", "b"]), ["a", "b", "c", "d", "e"]);
    expect([...next].sort()).toEqual(["c", "d", "e"]);
  });

  it("keeps rows hidden by a filter as they were", () => {
    const next = toggleEachShown(new Set(["hidden", "a"]), ["a", "b"]);
    expect([...next].sort()).toEqual(["b", "hidden"]);
  });

  it("one row's checkbox flips only that row", () => {
    expect([...toggleOne(new Set(["a"]), "b")].sort()).toEqual(["a", "b"]);
    expect([...toggleOne(new Set(["a", "b"]), "a")]).toEqual(["b"]);
  });

  it.each<[string[], string[], string]>([
    [[], ["a", "b"], "none"],
    [["a"], ["a", "b"], "some"],
    [["a", "b"], ["a", "b"], "all"],
    [["x"], ["a", "b"], "none"], // selected rows that are not shown do not count
    [["a"], [], "none"],
  ])("heading state of %j over shown %j is %s", (selected, shown, state) => {
    expect(headingState(new Set(selected), shown)).toBe(state);
  });
});

describe("sortableNumber", () => {
  it("orders whole numbers as numbers, also across signs and digit counts", () => {
    const values = [1000, -5, 9, 0, 123456789012, -120, 10];
    const sorted = sortRows(values, sortableNumber, "asc");
    expect(sorted).toEqual([-120, -5, 0, 9, 10, 1000, 123456789012]);
    expect(sortRows(values, sortableNumber, "desc")[0]).toBe(123456789012);
  });
});
