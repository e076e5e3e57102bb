import { describe, expect, it } from "vitest";
import {
  donorAddressLines,
  donorOptions,
  duplicateFileName,
  pathInFolder,
  receiptKindLabel,
  receiptMatches,
  receiptPeriod,
  recentYears,
  type DonorMember,
} from "./donationLogic";

const base: DonorMember = {
  id: "",
  first_name: "",
  last_name: "",
  member_number: null,
  status: "active",
  address_street: null,
  address_zip: null,
  address_city: null,
};
const m = (over: Partial<DonorMember>): DonorMember => ({ ...base, ...over });

describe("donor choice", () => {
  it("offers active members only, in the given order, with the number when there is one", () => {
    const members = [
      m({ id: "1", first_name: "Zora", last_name: "Zander", member_number: "17" }),
      m({ id: "2", first_name: "Ina", last_name: "Inaktiv", status: "inactive" }),
      m({ id: "3", first_name: "Anna", last_name: "Adler" }),
      m({ id: "4", first_name: "Edo", last_name: "Exit", status: "exited" }),
      m({ id: "5", first_name: "Paul", last_name: "Pending", status: "pending" }),
    ];
    expect(donorOptions(members)).toEqual([
      { id: "1", label: "Zander, Zora (17)" },
      { id: "3", label: "Adler, Anna" },
    ]);
  });

  it.each([
    [{}, ["Anna Adler"]],
    [{ address_street: "Hauptstr. 1" }, ["Anna Adler", "Hauptstr. 1"]],
    [{ address_zip: "12345" }, ["Anna Adler", "12345"]],
    [{ address_city: "Musterstadt" }, ["Anna Adler", "Musterstadt"]],
    [
      { address_street: "Hauptstr. 1", address_zip: "12345", address_city: "Musterstadt" },
      ["Anna Adler", "Hauptstr. 1", "12345 Musterstadt"],
    ],
  ])("address %j shows %j", (over, lines) => {
    expect(donorAddressLines(m({ first_name: "Anna", last_name: "Adler", ...over }))).toEqual(lines);
  });
});

describe("register and bulk helpers", () => {
  const receipt = {
    id: "r1",
    club_id: "c",
    member_id: "m",
    member_number: "0042",
    number: "2026-0007",
    year: 2026,
    sequence: 7,
    kind: "donation",
    amount: 5000,
    donation_date: "2026-10-10",
    period_year: null,
    waives_expenses: 0,
    donor_name: "Jürgen Weiß",
    donor_street: "",
    donor_zip: "",
    donor_city: "",
    issue_date: "2026-10-20",
    file_name: "r1.pdf",
    created_at: "",
  };

  it.each([
    ["", true],
    ["2026-0007", true],
    ["juergen", true],
    ["WEISS 0042", true],
    ["weiß geldzuwendung", true],
    ["10.10.2026", true],
    ["20.10.2026", true],
    ["2026-0008", false],
    ["Jürgen Müller", false],
  ])("search %j finds it: %s", (query, found) => {
    expect(receiptMatches(receipt, query)).toBe(found);
  });

  it("shows the donation day, or the year of a collective receipt", () => {
    expect(receiptPeriod(receipt)).toBe("10.10.2026");
    expect(receiptPeriod({ ...receipt, kind: "collective", donation_date: null, period_year: 2025 })).toBe("Jahr 2025");
    expect(receiptKindLabel("membership_fee")).toBe("Mitgliedsbeitrag");
    expect(receiptKindLabel("neu")).toBe("neu");
    expect(duplicateFileName(receipt)).toBe("zuwendungsbestaetigung_2026-0007_duplikat.pdf");
  });

  it.each([
    ["/home/a/Belege", "/home/a/Belege/x.pdf"],
    ["/home/a/Belege/", "/home/a/Belege/x.pdf"],
    ["C:\\Belege", "C:\\Belege\\x.pdf"],
    ["C:\\Belege\\", "C:\\Belege\\x.pdf"],
  ])("a file in %j is %j", (folder, target) => {
    expect(pathInFolder(folder, "x.pdf")).toBe(target);
  });

  it("offers this year and the four before", () => {
    expect(recentYears("2026-01-01")).toEqual([2026, 2025, 2024, 2023, 2022]);
  });
});
