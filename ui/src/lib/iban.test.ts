import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { checkIban, compactIban, formatIban, ibanHint, isValidIban, type IbanCheck } from "./iban";

describe("isValidIban", () => {
  it.each<[string, boolean]>([
    ["DE89370400440532013000", true],
    ["DE89 3704 0044 0532 0130 00", true], // printed in groups of four
    ["de89 3704 0044 0532 0130 00", true], // lower case
    ["GB82WEST12345698765432", true],
    ["NO9386011117947", true], // 15 characters: the shortest IBANs
    ["MT84MALT011000012345MTLCAST001S", true], // letters inside the account part
    ["DE88370400440532013000", false], // check digit one off
    ["DE89370400440532013001", false], // account digit changed
    ["DE8937040044053201300", false], // one digit missing
    ["NO938601111794", false], // 14 characters: too short
    ["DE89-3704-0044-0532-0130-00", false], // hyphens are not blanks
    ["1289370400440532013000", false], // no country letters
    ["", false],
  ])("%j → %j", (text, valid) => {
    expect(isValidIban(text)).toBe(valid);
  });
});

describe("ibanHint", () => {
  it("is silent for an empty field and a sound IBAN and speaks for a wrong one", () => {
    expect(ibanHint("   ")).toBeNull();
    expect(ibanHint("DE89 3704 0044 0532 0130 00")).toBeNull();
    expect(ibanHint("DE00 3704 0044 0532 0130 00")).toMatch(/IBAN/);
  });
  it("compacts blanks and capitalises", () => {
    expect(compactIban(" de89 3704\u00a00044 ")).toBe("DE8937040044");
  });
});

// The cases the program runs too (tests/core/iban_test.cpp): one rule on both sides.
describe("shared IBAN cases", () => {
  const file = new URL("../../../tests/fixtures/iban_cases.json", import.meta.url);
  const { cases } = JSON.parse(readFileSync(file, "utf8")) as {
    cases: Array<{ input: string; compact: string; grouped: string; check: IbanCheck }>;
  };
  it("holds enough cases to mean something", () => {
    expect(cases.length).toBeGreaterThanOrEqual(20);
  });
  it.each(cases)("$input", (c) => {
    expect(checkIban(c.input)).toBe(c.check);
    expect(compactIban(c.input)).toBe(c.compact);
    expect(formatIban(c.input)).toBe(c.grouped);
    expect(isValidIban(c.input)).toBe(c.check === "ok");
  });
});
