import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { MemberPicker } from "./member-picker";
import {
  PICKER_ROW_LIMIT,
  addAll,
  pickedOf,
  pickerDetail,
  pickerKey,
  pickerName,
  pickerRows,
  togglePick,
  type PickerMember,
} from "./memberPickerRows";

const m = (id: string, first_name: string, last_name: string, extra: Partial<PickerMember> = {}): PickerMember => ({
  id,
  first_name,
  last_name,
  member_number: null,
  date_of_birth: null,
  ...extra,
});

const club = [
  m("1", "Anna", "Neumann", { member_number: "12", date_of_birth: "1990-04-03" }),
  m("2", "Anna", "Neumann", { member_number: "7", date_of_birth: "1975-11-30" }),
  m("3", "Felix", "Vogel", { email: "f.vogel@example.org" }),
  m("4", "Jürgen", "Özdemir"),
  m("5", "Berta", "Adler"),
];

describe("pickerRows", () => {
  const ids = (query: string, options?: Parameters<typeof pickerRows>[2]) => pickerRows(club, query, options).rows.map((r) => r.id);

  it("sorts by last name, first name and number (German collation)", () => {
    expect(ids("")).toEqual(["5", "2", "1", "4", "3"]); // Özdemir beside O, before Vogel
  });

  it.each([
    ["Vogel, Felix", ["3"]],
    ["felix vogel", ["3"]],
    ["vogel f", ["3"]],
    ["example", ["3"]],
    ["oezdemir", ["4"]],
    ["ÖZDEMIR jürgen", ["4"]],
    ["neumann 12", ["1"]],
    ["anna nobody", []],
  ])("query %j finds %j", (query, expected) => expect(ids(query)).toEqual(expected));

  it("leaves out excluded members and those outside the chosen group", () => {
    expect(ids("", { excludeIds: ["5", "3"] })).toEqual(["2", "1", "4"]);
    expect(ids("", { groupMemberIds: new Set(["3", "4", "9"]) })).toEqual(["4", "3"]);
    expect(ids("", { groupMemberIds: new Set(), excludeIds: [] })).toEqual([]);
  });

  it("caps the rows and counts the rest", () => {
    const many = Array.from({ length: PICKER_ROW_LIMIT + 3 }, (_, i) => m(String(i), "Max", `Muster${String(i).padStart(4, "0")}`));
    const all = pickerRows(many, "");
    expect(all.rows).toHaveLength(PICKER_ROW_LIMIT);
    expect(all.more).toBe(3);
    expect(all.matching).toHaveLength(PICKER_ROW_LIMIT + 3);
    const exact = pickerRows(many.slice(0, PICKER_ROW_LIMIT), "");
    expect(exact.more).toBe(0);
    expect(pickerRows(many, "muster0005").rows.map((r) => r.id)).toEqual(["5"]);
  });
});

describe("rows tell namesakes apart", () => {
  it("shows name, number and German birth date", () => {
    expect(pickerName(club[0])).toBe("Neumann, Anna");
    expect(pickerDetail(club[0])).toBe("Nr. 12 · geb. 03.04.1990");
    expect(pickerDetail(club[1])).toBe("Nr. 7 · geb. 30.11.1975");
    expect(pickerDetail(m("9", "A", "B", { date_of_birth: "2001-02-03" }))).toBe("geb. 03.02.2001");
    expect(pickerDetail(m("9", "A", "B"))).toBe("");
  });

  it("hands on only the picked fields", () => {
    expect(pickedOf({ ...club[2], status: "active" })).toEqual({
      id: "3",
      first_name: "Felix",
      last_name: "Vogel",
      member_number: null,
      date_of_birth: null,
    });
  });
});

describe("selection", () => {
  it.each([
    ["single", [], "a", ["a"]],
    ["single", ["b"], "a", ["a"]],
    ["single", ["a"], "a", ["a"]],
    ["multiple", [], "a", ["a"]],
    ["multiple", ["b"], "a", ["b", "a"]],
    ["multiple", ["a", "b"], "a", ["b"]],
  ] as const)("%s %j + %s → %j", (mode, value, id, expected) => expect(togglePick(mode, value, id)).toEqual(expected));

  it("adds a whole group without doubles", () => {
    expect(addAll(["b"], ["a", "b", "c", "a"])).toEqual(["b", "a", "c"]);
  });
});

describe("MemberPicker markup", () => {
  const render = (props: Partial<Parameters<typeof MemberPicker>[0]> = {}) =>
    renderToStaticMarkup(createElement(MemberPicker, { clubId: "c", mode: "multiple", value: [], onChange: () => {}, ...props }));

  it("offers a labelled search and list and counts the selection in multiple mode", () => {
    const html = render({ value: ["1", "2"], label: "Teilnehmer" });
    expect(html).toContain('placeholder="Name oder Mitgliedsnummer suchen"');
    expect(html).toContain('aria-label="Teilnehmer"');
    expect(html).toContain('aria-multiselectable="true"');
    expect(html).toContain("2 ausgewählt");
  });

  it("has no count in single mode", () => {
    const html = render({ mode: "single", placeholder: "Absender suchen" });
    expect(html).toContain('placeholder="Absender suchen"');
    expect(html).not.toContain("ausgewählt");
    expect(html).not.toContain("aria-multiselectable");
  });
});

describe("pickerKey", () => {
  // key, in the search field, active row, rows shown → what happens
  const cases: Array<[string, boolean, number, number, ReturnType<typeof pickerKey>]> = [
    ["ArrowDown", true, 0, 3, { move: 1 }],
    ["ArrowUp", false, 2, 3, { move: 1 }],
    ["Home", false, 2, 3, { move: 0 }],
    ["Home", true, 2, 3, null], // the caret goes to the start of the search text
    ["End", false, 0, 3, { move: 2 }],
    ["End", true, 0, 3, null],
    ["Enter", true, 0, 3, { pick: true }],
    ["Enter", false, 0, 0, null], // nothing to pick
    [" ", false, 1, 3, { pick: true }],
    [" ", true, 1, 3, null], // a blank belongs to the query
    [" ", false, 0, 0, null],
    ["a", false, 0, 3, null],
  ];
  it.each(cases)("%j in search %s, row %i of %i", (key, inSearch, active, count, expected) => {
    expect(pickerKey(key, inSearch, active, count)).toEqual(expected);
  });
});
