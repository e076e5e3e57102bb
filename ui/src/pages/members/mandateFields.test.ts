import { describe, expect, it } from "vitest";
import { mandateDateHint, mandateRecord, mandateRefHint } from "./mandateFields";

describe("mandate fields of the member form", () => {
  it.each<[string, boolean]>([
    ["", true],
    ["A", true],
    ["R".repeat(35), true],
    ["R".repeat(36), false],
    ["abc 1/2-3?:().,'+", true],
    ["MÜLLER-1", false],
    ["M_1", false],
    ["/M1", false],
    ["M1/", false],
    ["M//1", false],
  ])("reference %j accepted: %s", (ref, ok) => {
    expect(mandateRefHint(ref) === null).toBe(ok);
  });

  it("warns of a signature date in the future, not of today", () => {
    expect(mandateDateHint("2026-03-14", "2026-03-14")).toBeNull();
    expect(mandateDateHint("2026-03-15", "2026-03-14")).toMatch(/Zukunft/);
    expect(mandateDateHint("", "2026-03-14")).toBeNull();
  });

  it("sends what changed: a cleared mandate as empty text, nothing for an empty new one", () => {
    expect(mandateRecord({ ref: "", date: "" }, null)).toEqual({});
    expect(mandateRecord({ ref: " M-1 ", date: "2024-01-02" }, null)).toEqual({
      sepa_mandate_ref: "M-1",
      sepa_mandate_date: "2024-01-02",
    });
    expect(mandateRecord({ ref: "", date: "" }, { ref: "M-1", date: "2024-01-02" })).toEqual({
      sepa_mandate_ref: "",
      sepa_mandate_date: "",
    });
  });
});
