import { describe, expect, it } from "vitest";
import { donorAddressLines, donorOptions, type DonorMember } from "./donationLogic";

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
