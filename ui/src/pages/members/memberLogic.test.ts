import { describe, expect, it } from "vitest";
import type { ImportPreviewRow, Member } from "../../api/members";
import {
  EXIT_DATE_REQUIRED,
  NAMES_REQUIRED,
  PREVIEW_ROWS,
  formProblem,
  withStatus,
  type MemberFormFields,
  buildMemberRecord,
  bulkErasureQuestion,
  canErase,
  erasureDueText,
  previewSections,
  deleteQuestion,
  feeStatusBadge,
  filterMembers,
  formFieldsOf,
  genderLabel,
  groupChanges,
  importReport,
  memberStatusVariant,
  parseCustomValues,
  parseDefinitions,
  zipCity,
} from "./memberLogic";

function member(fields: Partial<Member>): Member {
  return {
    id: "id",
    club_id: "club",
    member_number: null,
    first_name: "",
    last_name: "",
    email: null,
    phone: null,
    date_of_birth: null,
    gender: null,
    address_street: null,
    address_zip: null,
    address_city: null,
    join_date: "2020-01-01",
    exit_date: null,
    status: "active",
    role: "member",
    iban: null,
    bic: null,
    sepa_mandate_ref: null,
    sepa_mandate_date: null,
    notes: null,
    custom_fields: null,
    created_at: "",
    updated_at: "",
    ...fields,
  };
}

const club = [
  member({ id: "max", first_name: "Max", last_name: "Muster", member_number: "M-1" }),
  member({ id: "anna", first_name: "Anna", last_name: "Berg", email: "maxine@example.org", status: "inactive" }),
  member({ id: "olaf", first_name: "Olaf", last_name: "Öhler", status: "exited" }),
  member({ id: "nil", first_name: "Nina", last_name: "Lang" }), // no e-mail, no number
];

describe("filterMembers", () => {
  it.each<[string, string, string[]]>([
    ["all", "MAX", ["max", "anna"]], // first name and e-mail, any case
    ["active", "MAX", ["max"]],
    ["inactive", "", ["anna"]],
    ["pending", "", []], // no pending member: nothing, not everything
    ["all", "m-1", ["max"]], // member number
    ["all", "öhl", ["olaf"]],
    ["all", "example", ["anna"]], // members without an e-mail never match it
    ["all", "", ["max", "anna", "olaf", "nil"]],
    // every word in any order, as the list shows names; umlauts folded both ways
    ["all", "Muster, Max", ["max"]],
    ["all", "max muster", ["max"]],
    ["all", "muster m", ["max"]],
    ["all", "Weber, ", []],
    ["all", "oehler", ["olaf"]],
    ["all", "ÖHLER olaf", ["olaf"]],
    ["all", "max berg", ["anna"]], // "max" in Anna's e-mail, "berg" in her name
    ["all", "max lang", []],
  ])("status %s, search %j → %j", (status, search, ids) => {
    expect(filterMembers(club, status, search).map((m) => m.id)).toEqual(ids);
  });
});

describe("labels of the detail view and the table", () => {
  it.each<[string | null, string]>([
    ["male", "Männlich"],
    ["MÄNNLICH", "Männlich"],
    ["m", "Männlich"],
    ["female", "Weiblich"],
    ["W", "Weiblich"],
    ["weiblich", "Weiblich"],
    ["diverse", "Divers"],
    ["d", "d"], // not in the table: as stored
    ["x", "x"],
    [null, ""],
    ["", ""],
  ])("gender %j → %j", (stored, shown) => {
    expect(genderLabel(stored)).toBe(shown);
  });

  it.each([
    ["active", "success"],
    ["inactive", "secondary"],
    ["pending", "warning"],
    ["exited", "destructive"],
    ["suspended", "secondary"],
  ])("status %s is drawn %s", (status, variant) => {
    expect(memberStatusVariant(status)).toBe(variant);
  });

  it.each([
    ["open", "Offen", "outline"],
    ["paid", "Bezahlt", "success"],
    ["overdue", "Überfällig", "destructive"],
    ["waived", "Erlassen", "secondary"],
    ["reminded", "Gemahnt", "warning"],
    ["partial", "partial", "outline"],
  ])("fee status %s → %s (%s)", (status, label, variant) => {
    expect(feeStatusBadge(status)).toEqual({ label, variant });
  });

  it.each<[string | null, string | null, string]>([
    ["12345", "Musterstadt", "12345 Musterstadt"],
    [null, "Musterstadt", "Musterstadt"],
    ["12345", null, "12345"],
    [null, null, ""],
  ])("zip %j and city %j → %j", (zip, city, shown) => {
    expect(zipCity({ address_zip: zip, address_city: city })).toBe(shown);
  });

  it("asks before deleting with the name in straight quotes", () => {
    expect(deleteQuestion({ first_name: "Max", last_name: "Muster" })).toBe(
      'Möchten Sie "Max Muster" wirklich löschen? Diese Aktion kann nicht rückgängig gemacht werden.',
    );
  });
});

describe("importReport", () => {
  it("lists two errors on a second line, joined by comma and space", () => {
    expect(importReport({ imported: 3, skipped: 2, errors: ["Zeile 2: Vorname fehlt", "Zeile 5: Nachname fehlt"] })).toBe(
      "Import abgeschlossen: 3 importiert, 2 übersprungen.\nFehler: Zeile 2: Vorname fehlt, Zeile 5: Nachname fehlt",
    );
  });
  it("has no error line without errors", () => {
    expect(importReport({ imported: 1, skipped: 0, errors: [] })).toBe("Import abgeschlossen: 1 importiert, 0 übersprungen.");
  });
  it("names updated and unchanged members only when the import matched some", () => {
    const cases: Array<[number, number, string]> = [
      [1, 2, "Import abgeschlossen: 2 importiert, 1 aktualisiert, 2 unverändert, 1 übersprungen."],
      [1, 0, "Import abgeschlossen: 2 importiert, 1 aktualisiert, 1 übersprungen."],
      [0, 3, "Import abgeschlossen: 2 importiert, 3 unverändert, 1 übersprungen."],
      [0, 0, "Import abgeschlossen: 2 importiert, 1 übersprungen."],
    ];
    for (const [updated, unchanged, text] of cases) {
      expect(importReport({ imported: 2, updated, unchanged, skipped: 1, errors: [] })).toBe(text);
    }
  });
});

describe("import preview sections", () => {
  const row = (n: number, kind: ImportPreviewRow["kind"], changes = 0): ImportPreviewRow => ({
    row: n,
    kind,
    text: kind,
    first_name: "A",
    last_name: "B",
    member_number: null,
    member_id: kind === "match" ? "m" : null,
    changes: Array.from({ length: changes }, (_, i) => ({ field: `f${i}`, label: "L", old: null, new: "x" })),
  });
  it("groups rows by what the import does and leaves out empty groups", () => {
    const rows = [row(2, "match", 1), row(3, "error"), row(4, "new"), row(5, "match")];
    const sections = previewSections({ new: 1, matching: 2, changed: 1, failing: 1, rows });
    expect(sections.map((s) => [s.id, s.rows.map((r) => r.row)])).toEqual([
      ["new", [4]],
      ["changed", [2]],
      ["unchanged", [5]],
      ["error", [3]],
    ]);
    expect(previewSections({ new: 1, matching: 0, changed: 0, failing: 0, rows: [row(2, "new")] }).map((s) => s.id)).toEqual(["new"]);
  });
  it("shows the first rows of a section and counts all of them", () => {
    for (const count of [PREVIEW_ROWS, PREVIEW_ROWS + 1]) {
      const rows = Array.from({ length: count }, (_, i) => row(i + 2, "new"));
      const [section] = previewSections({ new: count, matching: 0, changed: 0, failing: 0, rows });
      expect(section.total).toBe(count);
      expect(section.rows.map((r) => r.row)).toEqual(rows.slice(0, PREVIEW_ROWS).map((r) => r.row));
    }
  });
});

describe("erasure", () => {
  it("is offered for exited members whose data are still there", () => {
    const cases: Array<[string, string, boolean]> = [
      ["exited", "Anna", true],
      ["active", "Anna", false],
      ["inactive", "Anna", false],
      ["exited", "Ehemaliges Mitglied", false],
    ];
    for (const [status, first_name, expected] of cases) expect(canErase({ status, first_name })).toBe(expected);
  });
  it("names up to five members and counts the rest", () => {
    const people = (n: number) => Array.from({ length: n }, (_, i) => ({ first_name: "P", last_name: String(i + 1) }));
    expect(bulkErasureQuestion(people(1))).toBe("Die personenbezogenen Daten des ausgetretenen Mitglieds werden gelöscht: P 1.");
    expect(bulkErasureQuestion(people(5))).toBe(
      "Die personenbezogenen Daten der 5 ausgetretenen Mitglieder werden gelöscht: P 1, P 2, P 3, P 4, P 5.",
    );
    expect(bulkErasureQuestion(people(6))).toBe(
      "Die personenbezogenen Daten der 6 ausgetretenen Mitglieder werden gelöscht: P 1, P 2, P 3, P 4, P 5 und 1 weitere.",
    );
    expect(erasureDueText(1)).toMatch(/^1 ausgetretenes Mitglied ist/);
    expect(erasureDueText(2)).toMatch(/^2 ausgetretene Mitglieder sind/);
  });
});

describe("custom field definitions and values", () => {
  it.each<[string | null, number]>([
    [null, 0],
    ["", 0],
    ["kein JSON", 0],
    ['{"name":"x"}', 0], // an object, not a list
    ['[{"name":"groesse","label":"Größe","type":"select","options":["S","M","L"]}]', 1],
    ['[{"name":"a","label":"A","type":"text"}, 5, null, {"label":"ohne Name"}]', 1], // broken entries dropped
  ])("definitions %j → %i", (text, count) => {
    expect(parseDefinitions(text)).toHaveLength(count);
  });

  it.each<[string | null, Record<string, string>]>([
    [null, {}],
    ["kaputt", {}],
    ["[1,2]", {}],
    ['{"groesse":"M","jahr":1990}', { groesse: "M", jahr: "1990" }],
  ])("values %j → %j", (text, values) => {
    expect(parseCustomValues(text)).toEqual(values);
  });
});

describe("buildMemberRecord", () => {
  const fields = formFieldsOf(null, "2025-06-01");

  it("a new member: names trimmed, defaults sent, empty fields left out", () => {
    const record = buildMemberRecord("club", { ...fields, first_name: "  Max ", last_name: " Muster" }, [], {});
    expect(record).toEqual({
      club_id: "club",
      first_name: "Max",
      last_name: "Muster",
      join_date: "2025-06-01",
      role: "member",
      status: "active",
    });
  });

  it("clearing the e-mail of a stored member leaves it out, so the stored value stays", () => {
    const stored = member({ first_name: "Max", last_name: "Muster", email: "max@example.org", phone: "0123" });
    const edited = { ...formFieldsOf(stored, "2025-06-01"), email: "" };
    const record = buildMemberRecord("club", edited, [], {});
    expect(record).not.toHaveProperty("email");
    expect(record.phone).toBe("0123");
  });

  it("sends the club's own values only when the club defines fields", () => {
    const definitions = parseDefinitions('[{"name":"groesse","label":"Größe","type":"select","options":["S","M","L"]}]');
    expect(buildMemberRecord("club", { ...fields, first_name: "A", last_name: "B" }, [], { groesse: "M" })).not.toHaveProperty(
      "custom_fields",
    );
    expect(buildMemberRecord("club", { ...fields, first_name: "A", last_name: "B" }, definitions, {}).custom_fields).toBe("{}");
    // "Auswählen..." chosen again after a size keeps the key with an empty text
    expect(buildMemberRecord("club", { ...fields, first_name: "A", last_name: "B" }, definitions, { groesse: "" }).custom_fields).toBe(
      '{"groesse":""}',
    );
  });

  it("takes the stored values of an existing member into the form", () => {
    const stored = member({ first_name: "Max", last_name: "Muster", join_date: "2001-02-03", role: "board", status: "pending" });
    expect(formFieldsOf(stored, "2025-06-01")).toMatchObject({ join_date: "2001-02-03", role: "board", status: "pending", email: "" });
  });
});

describe("groupChanges", () => {
  it.each<[string[], string[], string[], string[]]>([
    [["a", "b"], ["b", "c"], ["c"], ["a"]],
    [[], ["a"], ["a"], []],
    [["a"], [], [], ["a"]],
    [["a"], ["a"], [], []],
  ])("from %j to %j adds %j and removes %j", (initial, chosen, add, remove) => {
    expect(groupChanges(initial, chosen)).toEqual({ add, remove });
  });
});

describe("exit date in the form", () => {
  const base = formFieldsOf(null, "2026-12-15");
  it("status Ausgetreten brings today as exit date, but keeps one already set", () => {
    expect(withStatus(base, "exited", "2026-12-15").exit_date).toBe("2026-12-15");
    expect(withStatus({ ...base, exit_date: "2026-06-30" }, "exited", "2026-12-15").exit_date).toBe("2026-06-30");
    expect(withStatus(base, "inactive", "2026-12-15").exit_date).toBe("");
  });
  it.each<[Partial<MemberFormFields>, string | null]>([
    [{ first_name: "A", last_name: "B" }, null],
    [{ first_name: " ", last_name: "B" }, NAMES_REQUIRED],
    [{ first_name: "A", last_name: "B", status: "exited", exit_date: "" }, EXIT_DATE_REQUIRED],
    [{ first_name: "A", last_name: "B", status: "exited", exit_date: "2026-01-31" }, null],
  ])("%j → %s", (fields, problem) => expect(formProblem({ ...base, ...fields })).toBe(problem));
  it("sends the exit date only when one is set", () => {
    const withExit = buildMemberRecord("c", { ...base, first_name: "A", last_name: "B", exit_date: "2026-01-31" }, [], {});
    expect(withExit.exit_date).toBe("2026-01-31");
    expect("exit_date" in buildMemberRecord("c", { ...base, first_name: "A", last_name: "B" }, [], {})).toBe(false);
  });
});
