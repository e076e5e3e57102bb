import { describe, expect, it } from "vitest";
import { isEntryActive } from "./nav";

describe("isEntryActive", () => {
  it.each([
    ["/", "/", true],
    ["/", "/members", false],
    ["/", "/members/abc", false],
    ["/members", "/members", true],
    ["/members", "/members/3f2a-11", true],
    ["/members", "/membership", false], // a shared prefix is not a sub-page
    ["/members", "/", false],
    ["/groups", "/members/abc", false],
    ["/calendar", "/calendar/e1", true],
    ["/settings", "/settings", true],
  ])("entry %s on %s → %s", (entry, current, active) => {
    expect(isEntryActive(entry, current)).toBe(active);
  });
});
