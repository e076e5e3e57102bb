// Reading and writing the club's settings as the settings screen keeps them: stored values are
// text, read defensively (a missing, broken or foreign value gives the default), and the field
// definitions' names follow from their labels.

export type FieldType = "text" | "number" | "date" | "select";

export interface FieldDefinition {
  name: string;
  label: string;
  type: FieldType;
  options?: string[];
}

export const FIELD_TYPES: ReadonlyArray<{ value: FieldType; label: string }> = [
  { value: "text", label: "Text" },
  { value: "number", label: "Zahl" },
  { value: "date", label: "Datum" },
  { value: "select", label: "Auswahl" },
];

export const DEFAULT_TAX_CATEGORIES: readonly string[] = [
  "Ideeller Bereich",
  "Vermögensverwaltung",
  "Zweckbetrieb",
  "Wirtschaftlicher Geschäftsbetrieb",
];

/** The stored start month "1" to "12"; anything else (missing, failed, foreign) is "1". */
export function fiscalYearStart(value: string | null | undefined): string {
  return typeof value === "string" && /^(?:[1-9]|1[0-2])$/.test(value) ? value : "1";
}

function parseList(value: string | null | undefined): unknown[] {
  if (typeof value !== "string") return [];
  try {
    const parsed: unknown = JSON.parse(value);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

/** The stored tax categories; a missing value, broken JSON or no list gives none. */
export function parseTaxCategories(value: string | null | undefined): string[] {
  return parseList(value).filter((c): c is string => typeof c === "string");
}

const TYPES = new Set<string>(FIELD_TYPES.map((t) => t.value));

/** The stored field definitions; entries that are no definition at all are left out. */
export function parseFieldDefinitions(value: string | null | undefined): FieldDefinition[] {
  const out: FieldDefinition[] = [];
  for (const item of parseList(value)) {
    if (typeof item !== "object" || item === null) continue;
    const f = item as Record<string, unknown>;
    if (typeof f.label !== "string") continue;
    const type = typeof f.type === "string" && TYPES.has(f.type) ? (f.type as FieldType) : "text";
    const def: FieldDefinition = {
      name: typeof f.name === "string" ? f.name : fieldNameFromLabel(f.label),
      label: f.label,
      type,
    };
    if (Array.isArray(f.options)) def.options = f.options.filter((o): o is string => typeof o === "string");
    out.push(def);
  }
  return out;
}

/** The label in lower case with every character other than a–z and 0–9 replaced by "_", one for one. */
export function fieldNameFromLabel(label: string): string {
  return Array.from(label.toLowerCase(), (c) => (/[a-z0-9]/.test(c) ? c : "_")).join("");
}

/** The options typed as "S, M, L": split at commas, trimmed, empty parts dropped. */
export function splitOptions(text: string): string[] {
  return text
    .split(",")
    .map((o) => o.trim())
    .filter((o) => o !== "");
}

/** The definitions worth keeping: those with a label. */
export function labelledFields(fields: ReadonlyArray<FieldDefinition>): FieldDefinition[] {
  return fields.filter((f) => f.label.trim() !== "");
}

export interface ProfileForm {
  name: string;
  email: string;
  phone: string;
  website: string;
  address_street: string;
  address_zip: string;
  address_city: string;
}

/** The club changes to send: the trimmed name and every other field as typed, left out when empty. */
export function profileChanges(form: ProfileForm): Record<string, string> {
  const data: Record<string, string> = { name: form.name.trim() };
  for (const key of ["email", "phone", "website", "address_street", "address_zip", "address_city"] as const) {
    if (form[key] !== "") data[key] = form[key];
  }
  return data;
}
