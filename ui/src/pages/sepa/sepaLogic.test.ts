import { describe, expect, it } from "vitest";
import {
  allSelected,
  creditorSettingValue,
  debtorLabel,
  defaultCollectionDate,
  exportDisabled,
  exportSuccessText,
  exportedLabel,
  fileBaseName,
  mandateState,
  openFees,
  repeatWarning,
  splitCandidates,
  withoutMandate,
  parseCreditorSetting,
  selectionSum,
  selectionSummary,
} from "./sepaLogic";

const fees = [
  { id: "f1", member_id: "m1", amount: 12000, status: "open" },
  { id: "f2", member_id: "m2", amount: 6050, status: "paid" },
  { id: "f3", member_id: "m3", amount: 1999, status: "open" },
  { id: "f4", member_id: "m1", amount: 1, status: "open" },
];

describe("offered items and the selection sum", () => {
  it("offers only open items, in the order loaded", () => {
    expect(openFees(fees).map((f) => f.id)).toEqual(["f1", "f3", "f4"]);
  });

  it.each([
    [[], 0, "0 ausgewählt | Summe: 0,00\u00a0€"],
    [["f1"], 12000, "1 ausgewählt | Summe: 120,00\u00a0€"],
    [["f1", "f3", "f4"], 14000, "3 ausgewählt | Summe: 140,00\u00a0€"],
    // An identifier that is not listed adds nothing.
    [["f3", "weg"], 1999, "1 ausgewählt | Summe: 19,99\u00a0€"],
  ])("selection %j sums to %i cents", (ids, sum, summary) => {
    const open = openFees(fees);
    const selection = new Set(ids as string[]);
    expect(selectionSum(open, selection)).toBe(sum);
    expect(selectionSummary(open, selection)).toBe(summary);
  });

  it.each([
    [[], false],
    [["f1", "f3"], false],
    [["f1", "f3", "f4"], true],
  ])("selection %j selects all: %s", (ids, all) => {
    expect(allSelected(openFees(fees), new Set(ids as string[]))).toBe(all);
  });

  it("an empty list is never all selected", () => {
    expect(allSelected([], new Set())).toBe(false);
  });
});

describe("debtor names", () => {
  const members = new Map([
    ["m1", { first_name: "Anna", last_name: "Adler", member_number: "17" }],
    ["m2", { first_name: "Bert", last_name: "Brandt", member_number: null }],
    ["m3", { first_name: "Carl", last_name: "Conrad", member_number: "  " }],
  ]);
  it.each([
    ["m1", "Adler, Anna (Nr. 17)"],
    ["m2", "Brandt, Bert"],
    ["m3", "Conrad, Carl"],
    ["3f2a9c1e-aaaa-4bbb-8ccc-000000000000", "3f2a9c1e..."],
  ])("member %s is shown as %j", (id, label) => {
    expect(debtorLabel(id, members)).toBe(label);
  });
});

describe("export button and result", () => {
  const ready = { busy: false, selected: 2, iban: "DE89 3704 0044 0532 0130 00", creditorId: "DE98ZZZ09999999999" };
  it.each([
    [{}, false],
    [{ busy: true }, true],
    [{ selected: 0 }, true],
    [{ selected: 1 }, false],
    [{ iban: "" }, true],
    [{ iban: "   " }, true],
    [{ creditorId: "" }, true],
  ])("with %j the button is disabled: %s", (change, disabled) => {
    expect(exportDisabled({ ...ready, ...change })).toBe(disabled);
  });

  it("success text", () => {
    expect(exportSuccessText({ transaction_count: 2, total_amount: 18050 })).toBe("2 Transaktionen | Summe: 180,50\u00a0€");
  });
});

describe("collection date", () => {
  it("is the local date 14 days ahead, written as its UTC calendar date", () => {
    const now = new Date(2026, 2, 1, 12, 0, 0);
    const expected = new Date(2026, 2, 15, 12, 0, 0).toISOString().slice(0, 10);
    expect(defaultCollectionDate(now)).toBe(expected);
    expect(defaultCollectionDate(new Date(2026, 11, 20, 12))).toBe(new Date(2027, 0, 3, 12).toISOString().slice(0, 10));
  });
});

describe("remembered creditor data", () => {
  it("round-trips through the setting, trimmed", () => {
    const value = creditorSettingValue({ iban: " DE02 1203 0000 0000 2020 51 ", bic: "BYLADEM1001", creditorId: "DE98ZZZ09999999999" });
    expect(parseCreditorSetting(value)).toEqual({
      iban: "DE02 1203 0000 0000 2020 51",
      bic: "BYLADEM1001",
      creditorId: "DE98ZZZ09999999999",
    });
  });

  it.each([
    [null],
    [""],
    ["kein json"],
    ["[1,2]"],
    ["42"],
    ['{"iban":"","bic":"","creditor_id":""}'],
    ['{"andere":"felder"}'],
  ])("%j gives nothing to fill in", (value) => {
    expect(parseCreditorSetting(value)).toBeNull();
  });

  it("keeps the texts it can read and drops what is not text", () => {
    expect(parseCreditorSetting('{"iban":"DE89370400440532013000","bic":7}')).toEqual({
      iban: "DE89370400440532013000",
      bic: "",
      creditorId: "",
    });
  });
});

describe("mandates and the register on the SEPA screen", () => {
  const base = {
    iban: "DE89 3704 0044 0532 0130 00",
    sepa_mandate_ref: "MANDAT-0001",
    sepa_mandate_date: "2020-01-15",
    sepa_file_id: null,
    sepa_file_created_at: null,
    sepa_file_name: null,
  };
  it.each([
    [{}, true, "MANDAT-0001 vom 15.01.2020"],
    [{ iban: null }, false, "Keine IBAN hinterlegt"],
    [{ iban: " \u00a0" }, false, "Keine IBAN hinterlegt"],
    [{ sepa_mandate_ref: null }, false, "Kein SEPA-Mandat hinterlegt"],
    [{ sepa_mandate_ref: " " }, false, "Kein SEPA-Mandat hinterlegt"],
    [{ sepa_mandate_date: null }, false, "Kein SEPA-Mandat hinterlegt"],
  ])("%j → %s", (change, ok, text) => {
    expect(mandateState({ ...base, ...change })).toEqual({ ok, text });
  });

  const exported = {
    ...base,
    id: "f2",
    first_name: "Bert",
    last_name: "Brandt",
    sepa_file_id: "file1",
    sepa_file_created_at: "2026-03-14T09:26:53+00:00",
    sepa_file_name: "/home/kasse/sepa-lastschrift-2026-03-27.xml",
  };
  const fresh = { ...base, id: "f1", first_name: "Anna", last_name: "Adler" };

  it("lists items of a registered file apart and names the file", () => {
    expect(splitCandidates([fresh, exported])).toEqual({ fresh: [fresh], exported: [exported] });
    expect(exportedLabel(exported)).toBe("bereits in Lastschriftdatei vom 14.03.2026 (sepa-lastschrift-2026-03-27.xml)");
    expect(fileBaseName("C:\\Users\\kasse\\a.xml")).toBe("a.xml");
  });

  it("warns before a repeat and needs the deliberate choice", () => {
    expect(repeatWarning([fresh])).toBeNull();
    expect(repeatWarning([fresh, exported])).toBe(
      "1 ausgewählter Beitrag steht bereits in der Lastschriftdatei vom 14.03.2026 (sepa-lastschrift-2026-03-27.xml). " +
        "Wurde diese Datei bei der Bank eingereicht, belastet ein zweiter Einzug die Mitglieder doppelt.",
    );
    const ready = { busy: false, selected: 2, iban: "DE02", creditorId: "DE98" };
    expect(exportDisabled({ ...ready, repeats: true, allowRepeat: false })).toBe(true);
    expect(exportDisabled({ ...ready, repeats: true, allowRepeat: true })).toBe(false);
    expect(exportDisabled({ ...ready, repeats: false })).toBe(false);
  });

  it("names each selected member without mandate once", () => {
    const none = { ...fresh, id: "f3", first_name: "Carl", last_name: "Conrad", member_number: "9", sepa_mandate_ref: null };
    expect(withoutMandate([fresh, none, { ...none, id: "f4" }])).toEqual(["Conrad, Carl (Nr. 9)"]);
  });
});
