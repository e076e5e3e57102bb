import { describe, expect, it } from "vitest";
import { memberQueryFilters, pageSort } from "./useMemberList";

describe("memberQueryFilters", () => {
  it.each([
    ["all", "", {}],
    ["all", "   ", {}],
    ["active", "", { status: "active" }],
    ["all", "Meier, Mia", { search: "Meier, Mia" }],
    ["exited", " zu ", { status: "exited", search: " zu " }],
  ])("status %j, search %j", (status, search, filters) => {
    expect(memberQueryFilters(status, search)).toEqual(filters);
  });
});

describe("pageSort", () => {
  it("names the column and the direction as the program reads them", () => {
    expect(pageSort({ column: "last_name", direction: "asc" })).toEqual({ sort: "last_name", descending: false });
    expect(pageSort({ column: "status", direction: "desc" })).toEqual({ sort: "status", descending: true });
  });
});
