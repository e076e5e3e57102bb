import { describe, expect, it } from "vitest";
import { foldSearchText, matchesWords, searchHaystack, searchWords } from "./search";

describe("foldSearchText", () => {
  it.each([
    ["Müller", "mueller"],
    ["MUELLER", "mueller"],
    ["ÄRGER Öl Übel", "aerger oel uebel"],
    ["Straße", "strasse"],
    ["José Ça", "jose ca"],
    ["", ""],
  ])("%s → %s", (text, folded) => expect(foldSearchText(text)).toBe(folded));
});

describe("searchWords", () => {
  it.each([
    ["Vogel, Felix", ["vogel", "felix"]],
    ["  Felix   Vogel ", ["felix", "vogel"]],
    ["vogel f", ["vogel", "f"]],
    ["Weber, ", ["weber"]],
    [" , ", []],
  ])("%j", (query, words) => expect(searchWords(query)).toEqual(words));
});

describe("matchesWords", () => {
  const felix = searchHaystack(["Felix", "Vogel", "felix.vogel@example.org", "M-17"]);
  it.each([
    ["Vogel, Felix", true],
    ["Felix Vogel", true],
    ["vogel f", true],
    ["VOGEL", true],
    ["m-17", true],
    ["example vogel", true],
    ["", true],
    ["Felix Weber", false],
    ["vogelfelix", false],
  ])("%j → %s", (query, expected) => expect(matchesWords(felix, searchWords(query))).toBe(expected));

  it("folds umlauts on both sides", () => {
    const h = searchHaystack(["Jürgen", "Mueller", null]);
    expect(matchesWords(h, searchWords("jürgen müller"))).toBe(true);
    expect(matchesWords(h, searchWords("JUERGEN"))).toBe(true);
  });

  it("never matches across two fields", () => {
    // "Anna" then "Bell": the joined text must not offer "annabell".
    expect(matchesWords(searchHaystack(["Anna", "Bell"]), searchWords("annabell"))).toBe(false);
  });
});
