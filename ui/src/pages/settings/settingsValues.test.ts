import { describe, expect, it } from "vitest";
import {
  fieldNameFromLabel,
  fiscalYearStart,
  labelledFields,
  parseFieldDefinitions,
  parseTaxCategories,
  profileChanges,
  splitOptions,
  type FieldDefinition,
} from "./settingsValues";

describe("fieldNameFromLabel", () => {
  it.each([
    ["Trikotgröße", "trikotgr__e"],
    ["Größe (cm)", "gr__e__cm_"],
    ["Schuhgröße EU", "schuhgr__e_eu"],
    ["Lizenz-Nr. 2", "lizenz_nr__2"],
    ["abc123", "abc123"],
    ["", ""],
    // one character, one underscore, also beyond the basic plane
    ["Team ⚽", "team__"],
    ["A😀B", "a_b"],
  ])("%j → %j", (label, name) => {
    expect(fieldNameFromLabel(label)).toBe(name);
  });
});

describe("splitOptions", () => {
  it.each<[string, string[]]>([
    ["S, M, L, XL", ["S", "M", "L", "XL"]],
    ["S, M,", ["S", "M"]],
    ["S,M", ["S", "M"]],
    ["  S  ,,  M ", ["S", "M"]],
    [",", []],
    ["", []],
    ["Einzeln", ["Einzeln"]],
  ])("%j → %j", (text, options) => {
    expect(splitOptions(text)).toEqual(options);
  });

  it("a comma typed at the end vanishes once the options are shown again", () => {
    const shown = splitOptions("S, M" + ",").join(", ");
    expect(shown).toBe("S, M");
  });
});

describe("fiscalYearStart", () => {
  it.each<[string | null | undefined, string]>([
    [null, "1"],
    [undefined, "1"],
    ["", "1"],
    ["1", "1"],
    ["12", "12"],
    ["10", "10"],
    ["0", "1"],
    ["13", "1"],
    ["03", "1"],
    ["abc", "1"],
  ])("%j → %s", (stored, month) => {
    expect(fiscalYearStart(stored)).toBe(month);
  });
});

describe("parseTaxCategories", () => {
  it.each<[string | null, string[]]>([
    [null, []],
    ["abc", []],
    ['{"a":1}', []],
    ['"Zweckbetrieb"', []],
    ["[]", []],
    ['["Ideeller Bereich","Zweckbetrieb","Zweckbetrieb"]', ["Ideeller Bereich", "Zweckbetrieb", "Zweckbetrieb"]],
    ['["Ideeller Bereich", 3, null]', ["Ideeller Bereich"]],
  ])("%j → %j", (stored, list) => {
    expect(parseTaxCategories(stored)).toEqual(list);
  });
});

describe("parseFieldDefinitions", () => {
  it("reads stored definitions and skips what is none", () => {
    const stored = JSON.stringify([
      { name: "trikotgr__e", label: "Trikotgröße", type: "select", options: ["S", "M"] },
      { name: "eintritt", label: "Eintritt", type: "date" },
      { label: "Ohne Name", type: "wrong" },
      "kein Objekt",
      null,
      { name: "ohne_label", type: "text" },
    ]);
    expect(parseFieldDefinitions(stored)).toEqual<FieldDefinition[]>([
      { name: "trikotgr__e", label: "Trikotgröße", type: "select", options: ["S", "M"] },
      { name: "eintritt", label: "Eintritt", type: "date" },
      { name: "ohne_name", label: "Ohne Name", type: "text" },
    ]);
  });
  it.each([null, "abc", "{}", "42"])("%j → none", (stored) => {
    expect(parseFieldDefinitions(stored)).toEqual([]);
  });
});

describe("labelledFields", () => {
  it("drops definitions whose label is blank", () => {
    const fields: FieldDefinition[] = [
      { name: "a", label: "A", type: "text" },
      { name: "", label: "", type: "text" },
      { name: "___", label: "   ", type: "number" },
      { name: "b", label: " B ", type: "date" },
    ];
    expect(labelledFields(fields).map((f) => f.name)).toEqual(["a", "b"]);
  });
});

describe("profileChanges", () => {
  const base = {
    name: "  TSV Alpha  ",
    email: "",
    phone: "0123 45",
    website: "",
    address_street: " Hauptstraße 1 ",
    address_zip: "",
    address_city: "Musterstadt",
  };
  it("sends the trimmed name and leaves empty fields out; other fields go as typed", () => {
    expect(profileChanges(base)).toEqual({
      name: "TSV Alpha",
      phone: "0123 45",
      address_street: " Hauptstraße 1 ",
      address_city: "Musterstadt",
    });
  });
  it("a cleared e-mail is not sent at all", () => {
    expect(profileChanges({ ...base, email: "" })).not.toHaveProperty("email");
    expect(profileChanges({ ...base, email: "a@b.de" })).toHaveProperty("email", "a@b.de");
  });
});
