import { describe, expect, it } from "vitest";
import { pickStartClub, storedTheme } from "./startClub";

const clubs = [
  { id: "a", name: "Alpha e.V." },
  { id: "b", name: "Beta e.V." },
];

describe("pickStartClub", () => {
  it.each([
    ["the chosen club when it still exists", "b", "b"],
    ["the first by name without a choice", null, "a"],
    ["the first by name when the chosen club is gone", "deleted", "a"],
  ])("%s", (_case, preferred, expected) => {
    expect(pickStartClub(clubs, preferred)?.id).toBe(expected);
  });

  it("gives null without any club", () => {
    expect(pickStartClub([], "a")).toBeNull();
  });
});

describe("storedTheme", () => {
  it.each([
    ["dark", "dark"],
    ["light", "light"],
    ["system", "system"],
    [null, "system"],
    ["Dunkel", "system"],
  ])("%s → %s", (value, expected) => {
    expect(storedTheme(value)).toBe(expected);
  });
});
