import { describe, expect, it } from "vitest";
import { missingTaxItems, taxFormFrom, taxValuesOf } from "./taxExemption";

describe("the club's tax exemption", () => {
  const complete = {
    tax_office: "Musterstadt",
    tax_number: "12/345/67890",
    tax_notice_kind: "assessment_60a",
    tax_notice_date: "2025-06-01",
    tax_purposes: "Förderung des Sports",
    tax_fees_confirmable: "true",
  };

  it("reads the stored values and writes them back the same", () => {
    const form = taxFormFrom(complete);
    expect(missingTaxItems(form)).toEqual([]);
    expect(taxValuesOf(form)).toEqual(complete);
  });

  it("reads nothing stored, an unknown kind and anything but true as empty or no", () => {
    const form = taxFormFrom({ tax_notice_kind: "irgendwas", tax_fees_confirmable: "ja" });
    expect(form.kind).toBe("");
    expect(form.feesConfirmable).toBe(false);
    expect(missingTaxItems(form)).toEqual(["Finanzamt", "Steuernummer", "Art des Bescheids", "Datum des Bescheids", "Steuerbegünstigte Zwecke"]);
    expect(taxValuesOf(form).tax_fees_confirmable).toBe("false");
  });

  it("trims what is typed and counts blanks as missing", () => {
    const form = { ...taxFormFrom(complete), office: "  Musterstadt  ", purposes: "   " };
    expect(taxValuesOf(form).tax_office).toBe("Musterstadt");
    expect(missingTaxItems(form)).toEqual(["Steuerbegünstigte Zwecke"]);
  });
});
