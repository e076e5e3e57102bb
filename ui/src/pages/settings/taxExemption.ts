// The club's tax exemption as the settings card edits it, and as the settings store holds it.
import type { TaxSettingKey } from "../../api/settings";

export type NoticeKind = "exemption_notice" | "assessment_60a";

export interface TaxExemptionForm {
  office: string;
  number: string;
  /** "" while nothing is chosen */
  kind: NoticeKind | "";
  /** YYYY-MM-DD, "" when empty */
  date: string;
  purposes: string;
  feesConfirmable: boolean;
}

export const NOTICE_KINDS: ReadonlyArray<{ value: NoticeKind; label: string }> = [
  { value: "exemption_notice", label: "Freistellungsbescheid (Anlage zum Körperschaftsteuerbescheid)" },
  { value: "assessment_60a", label: "Feststellung nach § 60a AO" },
];

/** The stored values by key, in the order the card writes them. */
export const TAX_KEYS: readonly TaxSettingKey[] = [
  "tax_office",
  "tax_number",
  "tax_notice_kind",
  "tax_notice_date",
  "tax_purposes",
  "tax_fees_confirmable",
];

export function taxFormFrom(values: Partial<Record<TaxSettingKey, string | null>>): TaxExemptionForm {
  const kind = values.tax_notice_kind;
  return {
    office: values.tax_office ?? "",
    number: values.tax_number ?? "",
    kind: kind === "exemption_notice" || kind === "assessment_60a" ? kind : "",
    date: values.tax_notice_date ?? "",
    purposes: values.tax_purposes ?? "",
    feesConfirmable: values.tax_fees_confirmable === "true",
  };
}

export function taxValuesOf(form: TaxExemptionForm): Record<TaxSettingKey, string> {
  return {
    tax_office: form.office.trim(),
    tax_number: form.number.trim(),
    tax_notice_kind: form.kind,
    tax_notice_date: form.date,
    tax_purposes: form.purposes.trim(),
    tax_fees_confirmable: form.feesConfirmable ? "true" : "false",
  };
}

/** What a receipt still needs, named as the card labels it; empty when complete. */
export function missingTaxItems(form: TaxExemptionForm): string[] {
  const missing: string[] = [];
  if (form.office.trim() === "") missing.push("Finanzamt");
  if (form.number.trim() === "") missing.push("Steuernummer");
  if (form.kind === "") missing.push("Art des Bescheids");
  if (!/^\d{4}-\d{2}-\d{2}$/.test(form.date)) missing.push("Datum des Bescheids");
  if (form.purposes.trim() === "") missing.push("Steuerbegünstigte Zwecke");
  return missing;
}
