import { describe, expect, it } from "vitest";
import { buildCreateClubDto, type ClubFormFields } from "./clubForm";

const blank: ClubFormFields = {
  name: "",
  clubType: "sportverein",
  street: "",
  zip: "",
  city: "",
  email: "",
  phone: "",
  foundedYear: "",
};

describe("buildCreateClubDto", () => {
  it.each<[string, Partial<ClubFormFields>, Record<string, unknown>]>([
    ["only the name: nothing else is sent", { name: "TSV" }, { name: "TSV", club_type: "sportverein" }],
    ["the name is trimmed", { name: "  TSV 1920 e.V. \t" }, { name: "TSV 1920 e.V.", club_type: "sportverein" }],
    ["club type as chosen", { name: "Chor", clubType: "musikverein" }, { name: "Chor", club_type: "musikverein" }],
    ["founding year 1920", { name: "A", foundedYear: "1920" }, { name: "A", club_type: "sportverein", founded_year: 1920 }],
    ["leading digits of the year", { name: "A", foundedYear: "1920abc" }, { name: "A", club_type: "sportverein", founded_year: 1920 }],
    ["a year without digits is left out", { name: "A", foundedYear: "abc" }, { name: "A", club_type: "sportverein" }],
    [
      "address and contact as typed",
      { name: "A", street: " Hauptstr. 1", zip: "12345", city: "Musterstadt", email: "a@b.de", phone: "+49 1" },
      {
        name: "A",
        club_type: "sportverein",
        address_street: " Hauptstr. 1",
        address_zip: "12345",
        address_city: "Musterstadt",
        email: "a@b.de",
        phone: "+49 1",
      },
    ],
  ])("%s", (_name, fields, dto) => {
    expect(buildCreateClubDto({ ...blank, ...fields })).toEqual(dto);
  });
});
