// What the member screens compute, apart from showing it: which rows a search shows, the record
// a form sends, the club's own fields, the group changes of a save, the import report.
import type { BadgeVariant } from "../../components/ui/badge";
import type { CreateMemberDto, ImportPreview, ImportPreviewRow, ImportResult, Member } from "../../api/members";
import type { CustomFieldDefinition } from "../../api/settings";
import { matchesWords, searchHaystack, searchWords } from "../../lib/search";

export const STATUS_FILTERS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "all", label: "Alle Status" },
  { value: "active", label: "Aktiv" },
  { value: "inactive", label: "Inaktiv" },
  { value: "pending", label: "Ausstehend" },
  { value: "exited", label: "Ausgetreten" },
];

export const BULK_STATUSES: ReadonlyArray<{ value: string; label: string }> = [
  { value: "active", label: "Aktiv" },
  { value: "inactive", label: "Inaktiv" },
  { value: "exited", label: "Ausgetreten" },
];

export const GENDER_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "male", label: "Männlich" },
  { value: "female", label: "Weiblich" },
  { value: "diverse", label: "Divers" },
];

export const ROLE_OPTIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "member", label: "Mitglied" },
  { value: "board", label: "Vorstand" },
  { value: "treasurer", label: "Kassenwart" },
  { value: "admin", label: "Administrator" },
  { value: "honorary", label: "Ehrenmitglied" },
];

export const STATUS_OPTIONS: ReadonlyArray<{ value: string; label: string }> = STATUS_FILTERS.slice(1);

// Each member's searchable text, folded once: a keystroke in a club of ten thousand then costs
// one substring test per word and member. The same rule as the program's own search.
const haystacks = new WeakMap<Member, string>();
function haystack(m: Member): string {
  let text = haystacks.get(m);
  if (text === undefined) {
    text = searchHaystack([m.first_name, m.last_name, m.email, m.member_number]);
    haystacks.set(m, text);
  }
  return text;
}

/** Whether a member is shown: the chosen status (any for "all") and, when a search is typed,
 * every word of it in first name, last name, e-mail or member number, in any order, with case
 * and umlauts folded ("Vogel, Felix", "felix vogel", "vogel f"). */
export function memberFilter(status: string, search: string): (m: Member) => boolean {
  const words = searchWords(search);
  return (m) => (status === "all" || m.status === status) && (words.length === 0 || matchesWords(haystack(m), words));
}

export function filterMembers(members: readonly Member[], status: string, search: string): Member[] {
  return members.filter(memberFilter(status, search));
}

export function memberStatusVariant(status: string): BadgeVariant {
  switch (status) {
    case "active":
      return "success";
    case "pending":
      return "warning";
    case "exited":
      return "destructive";
    default:
      return "secondary";
  }
}

/** The stored gender as a word; free text from an import ("W", "männlich") is understood too. */
export function genderLabel(gender: string | null | undefined): string {
  if (!gender) return "";
  switch (gender.toLowerCase()) {
    case "male":
    case "männlich":
    case "m":
      return "Männlich";
    case "female":
    case "weiblich":
    case "w":
      return "Weiblich";
    case "diverse":
      return "Divers";
    default:
      return gender;
  }
}

/** "1 Mitglied", "3 Mitglieder". */
export const membersCount = (n: number) => (n === 1 ? "1 Mitglied" : `${n} Mitglieder`);

export const fullName = (m: { first_name: string; last_name: string }) => `${m.first_name} ${m.last_name}`;

/** "PLZ Ort", trimmed; empty when both are missing. */
export function zipCity(m: Pick<Member, "address_zip" | "address_city">): string {
  return `${m.address_zip ?? ""} ${m.address_city ?? ""}`.trim();
}

export function deleteQuestion(m: { first_name: string; last_name: string }): string {
  return `Möchten Sie "${fullName(m)}" wirklich löschen? Diese Aktion kann nicht rückgängig gemacht werden.`;
}

export function importReport(r: ImportResult): string {
  // Stored members the file named are mentioned only when there were some.
  const matched = (r.updated ? `${r.updated} aktualisiert, ` : "") + (r.unchanged ? `${r.unchanged} unverändert, ` : "");
  const head = `Import abgeschlossen: ${r.imported} importiert, ${matched}${r.skipped} übersprungen.`;
  return r.errors.length > 0 ? `${head}\nFehler: ${r.errors.join(", ")}` : head;
}

/** The first name an erased member carries (the back end writes it). */
export const ERASED_FIRST_NAME = "Ehemaliges Mitglied";

/** Personal data can be erased for an exited member whose data are still there. */
export function canErase(m: Pick<Member, "status" | "first_name">): boolean {
  return m.status === "exited" && m.first_name !== ERASED_FIRST_NAME;
}

/** The question before erasing the data of several former members; names the first five. */
export function bulkErasureQuestion(members: ReadonlyArray<Pick<Member, "first_name" | "last_name">>): string {
  const names = members.slice(0, 5).map(fullName).join(", ");
  const more = members.length > 5 ? ` und ${members.length - 5} weitere` : "";
  const whom = members.length === 1 ? "des ausgetretenen Mitglieds" : `der ${members.length} ausgetretenen Mitglieder`;
  return `Die personenbezogenen Daten ${whom} werden gelöscht: ${names}${more}.`;
}

/** The notice above the member list when exited members are due for erasure. */
export function erasureDueText(count: number): string {
  return count === 1
    ? "1 ausgetretenes Mitglied ist länger als die Löschfrist ausgetreten. Seine personenbezogenen Daten sollten gelöscht werden."
    : `${count} ausgetretene Mitglieder sind länger als die Löschfrist ausgetreten. Ihre personenbezogenen Daten sollten gelöscht werden.`;
}

/** The club's own member fields; anything that is not a JSON list counts as none. */
export function parseDefinitions(text: string | null | undefined): CustomFieldDefinition[] {
  if (!text) return [];
  try {
    const value: unknown = JSON.parse(text);
    if (!Array.isArray(value)) return [];
    return value.filter(
      (d): d is CustomFieldDefinition =>
        d !== null && typeof d === "object" && typeof d.name === "string" && typeof d.label === "string",
    );
  } catch {
    return [];
  }
}

/** A member's own values; anything that is not a JSON object counts as empty. */
export function parseCustomValues(text: string | null | undefined): Record<string, string> {
  if (!text) return {};
  try {
    const value: unknown = JSON.parse(text);
    if (value === null || typeof value !== "object" || Array.isArray(value)) return {};
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, v === null || v === undefined ? "" : String(v)]));
  } catch {
    return {};
  }
}

/** The form's fields, all as text as typed. */
export interface MemberFormFields {
  first_name: string;
  last_name: string;
  email: string;
  phone: string;
  date_of_birth: string;
  gender: string;
  member_number: string;
  address_street: string;
  address_zip: string;
  address_city: string;
  join_date: string;
  /** Empty while the member has not left. */
  exit_date: string;
  role: string;
  status: string;
  iban: string;
  bic: string;
  notes: string;
}

const OPTIONAL_FIELDS = [
  "email",
  "phone",
  "date_of_birth",
  "gender",
  "address_street",
  "address_zip",
  "address_city",
  "member_number",
  "iban",
  "bic",
  "notes",
  "exit_date",
] as const;

export function formFieldsOf(m: Member | null, today: string): MemberFormFields {
  const t = (v: string | null | undefined) => v ?? "";
  return {
    first_name: t(m?.first_name),
    last_name: t(m?.last_name),
    email: t(m?.email),
    phone: t(m?.phone),
    date_of_birth: t(m?.date_of_birth),
    gender: t(m?.gender),
    member_number: t(m?.member_number),
    address_street: t(m?.address_street),
    address_zip: t(m?.address_zip),
    address_city: t(m?.address_city),
    join_date: m ? m.join_date : today,
    exit_date: t(m?.exit_date),
    role: m ? m.role : "member",
    status: m ? m.status : "active",
    iban: t(m?.iban),
    bic: t(m?.bic),
    notes: t(m?.notes),
  };
}

export const NAMES_REQUIRED = "Vor- und Nachname sind Pflichtfelder.";
export const EXIT_DATE_REQUIRED = "Für den Status „Ausgetreten“ bitte das Austrittsdatum angeben.";

/** The form's fields after a new status is picked: "Ausgetreten" brings today's date as the exit
 * date when none is set yet (the user sees and can change it). */
export function withStatus(f: MemberFormFields, status: string, today: string): MemberFormFields {
  return { ...f, status, exit_date: status === "exited" && f.exit_date === "" ? today : f.exit_date };
}

/** The first thing that keeps the form from being saved, or null. */
export function formProblem(f: MemberFormFields): string | null {
  if (f.first_name.trim() === "" || f.last_name.trim() === "") return NAMES_REQUIRED;
  if (f.status === "exited" && f.exit_date === "") return EXIT_DATE_REQUIRED;
  return null;
}

/**
 * The record the form sends: names trimmed; join date, role and status always; every other
 * field only when it holds text, so that clearing a field in an edit leaves the stored value
 * alone (an update changes only the fields it is given). The club's own values go along only
 * when the club defines such fields.
 */
export function buildMemberRecord(
  clubId: string,
  f: MemberFormFields,
  definitions: readonly CustomFieldDefinition[],
  customValues: Record<string, string>,
): CreateMemberDto & { exit_date?: string } {
  const record: CreateMemberDto & { exit_date?: string } = {
    club_id: clubId,
    first_name: f.first_name.trim(),
    last_name: f.last_name.trim(),
    join_date: f.join_date,
    role: f.role,
    status: f.status,
  };
  for (const key of OPTIONAL_FIELDS) if (f[key] !== "") record[key] = f[key];
  if (definitions.length > 0) record.custom_fields = JSON.stringify(customValues);
  return record;
}

/** The memberships a save adds and removes. */
export function groupChanges(initial: readonly string[], chosen: readonly string[]): { add: string[]; remove: string[] } {
  return {
    add: chosen.filter((id) => !initial.includes(id)),
    remove: initial.filter((id) => !chosen.includes(id)),
  };
}

export const FEE_STATUS: Readonly<Record<string, { label: string; variant: BadgeVariant }>> = {
  open: { label: "Offen", variant: "outline" },
  paid: { label: "Bezahlt", variant: "success" },
  overdue: { label: "Überfällig", variant: "destructive" },
  waived: { label: "Erlassen", variant: "secondary" },
  reminded: { label: "Gemahnt", variant: "warning" },
};

export function feeStatusBadge(status: string): { label: string; variant: BadgeVariant } {
  return Object.prototype.hasOwnProperty.call(FEE_STATUS, status) ? FEE_STATUS[status] : { label: status, variant: "outline" };
}

export interface PreviewSection {
  id: "new" | "changed" | "unchanged" | "error";
  title: string;
  total: number;
  /** The first rows of the section, at most PREVIEW_ROWS. */
  rows: ImportPreviewRow[];
}

export const PREVIEW_ROWS = 5;

/** The preview's rows by what the import would do with them; empty sections are left out. */
export function previewSections(p: ImportPreview): PreviewSection[] {
  const sections: Array<Omit<PreviewSection, "total" | "rows"> & { test: (r: ImportPreviewRow) => boolean }> = [
    { id: "new", title: "Neue Mitglieder", test: (r) => r.kind === "new" },
    { id: "changed", title: "Vorhandene Mitglieder mit Änderungen", test: (r) => r.kind === "match" && r.changes.length > 0 },
    { id: "unchanged", title: "Vorhandene Mitglieder ohne Änderungen", test: (r) => r.kind === "match" && r.changes.length === 0 },
    { id: "error", title: "Fehlerhafte Zeilen (werden übersprungen)", test: (r) => r.kind === "error" },
  ];
  return sections
    .map(({ test, ...s }) => {
      const all = p.rows.filter(test);
      return { ...s, total: all.length, rows: all.slice(0, PREVIEW_ROWS) };
    })
    .filter((s) => s.total > 0);
}

/** A stored value that is not among the offered ones stays selectable, so saving keeps it. */
export function withStored(options: ReadonlyArray<{ value: string; label: string }>, stored: string) {
  return options.some((o) => o.value === stored) ? options : [...options, { value: stored, label: stored }];
}
