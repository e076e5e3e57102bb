// How a typed search finds people: every word of the query must occur in one of the fields, in
// any order, with case and umlauts folded. The program's list_members applies the same rule
// (fold_for_search in src/core/utf8), so the lists filtered here and there agree.

const UMLAUTS: Readonly<Record<string, string>> = { ä: "ae", ö: "oe", ü: "ue", ß: "ss" };

/**
 * The text as searches compare it: lower case, ä/ö/ü written out as ae/oe/ue and ß as ss (so
 * "Müller", "MUELLER" and "müller" are one name), other accents dropped ("José" → "jose").
 */
export function foldSearchText(text: string): string {
  return text
    .toLocaleLowerCase("de")
    .replace(/[äöüß]/g, (c) => UMLAUTS[c])
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "");
}

/**
 * The words of a query, folded: blanks and commas separate them, so "Vogel, Felix" (as the
 * lists show names) is the two words "vogel" and "felix". No words: everything matches.
 */
export function searchWords(query: string): string[] {
  return foldSearchText(query)
    .split(/[\s,;]+/)
    .filter((w) => w !== "");
}

/** The fields as one folded text; a line break between them, so no word matches across two. */
export function searchHaystack(fields: ReadonlyArray<string | null | undefined>): string {
  return foldSearchText(fields.filter((f): f is string => typeof f === "string" && f !== "").join("\n"));
}

/** True when every word occurs in the prepared haystack. */
export function matchesWords(haystack: string, words: readonly string[]): boolean {
  for (const w of words) if (!haystack.includes(w)) return false;
  return true;
}
