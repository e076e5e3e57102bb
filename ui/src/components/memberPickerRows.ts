// The member picker's rules as pure functions: which rows it offers for a search, how a click or
// a key changes the choice. member-picker.tsx draws them.
import type { Member } from "../api/members";
import { formatDate } from "../lib/format";
import { searchHaystack, matchesWords, searchWords } from "../lib/search";
import { compareGerman } from "../lib/table";

export interface PickedMember {
  id: string;
  first_name: string;
  last_name: string;
  member_number: string | null;
  date_of_birth: string | null; // YYYY-MM-DD
}

/** Rows shown at most; the rest are counted, and a sharper search brings them up. */
export const PICKER_ROW_LIMIT = 100;

export const ALL_MEMBERS = "";

export const pickedOf = (m: PickerMember): PickedMember => ({
  id: m.id,
  first_name: m.first_name,
  last_name: m.last_name,
  member_number: m.member_number,
  date_of_birth: m.date_of_birth,
});

/** "Nachname, Vorname" */
export const pickerName = (m: Pick<PickedMember, "first_name" | "last_name">) => `${m.last_name}, ${m.first_name}`;

/** What tells two namesakes apart: "Nr. 17 · geb. 03.04.1990", whatever of it is known. */
export function pickerDetail(m: Pick<PickedMember, "member_number" | "date_of_birth">): string {
  const parts: string[] = [];
  if (m.member_number) parts.push(`Nr. ${m.member_number}`);
  if (m.date_of_birth) parts.push(`geb. ${formatDate(m.date_of_birth)}`);
  return parts.join(" · ");
}

export type PickerMember = PickedMember & Partial<Pick<Member, "email" | "status">>;

// Member numbers as people count them: 7 before 12.
const numberOrder = new Intl.Collator("de", { numeric: true });

// Each member's folded search text, made once per loaded record.
const haystacks = new WeakMap<object, string>();
function haystackOf(m: PickerMember): string {
  let text = haystacks.get(m);
  if (text === undefined) {
    text = searchHaystack([m.first_name, m.last_name, m.member_number, m.email]);
    haystacks.set(m, text);
  }
  return text;
}

export interface PickerRows<T> {
  /** The rows to show, at most `limit`, by last and first name. */
  rows: T[];
  /** Every matching member, also those beyond the limit. */
  matching: T[];
  /** Matching members not shown. */
  more: number;
}

/**
 * The offered members: not excluded, in the chosen group (when one is), every word of the query
 * in name, number or e-mail; sorted by last name, first name, then number.
 */
export function pickerRows<T extends PickerMember>(
  members: readonly T[],
  query: string,
  options: { excludeIds?: readonly string[]; groupMemberIds?: ReadonlySet<string> | null; limit?: number } = {},
): PickerRows<T> {
  const words = searchWords(query);
  const excluded = new Set(options.excludeIds ?? []);
  const group = options.groupMemberIds ?? null;
  const matching = members.filter(
    (m) => !excluded.has(m.id) && (group === null || group.has(m.id)) && matchesWords(haystackOf(m), words),
  );
  matching.sort(
    (a, b) =>
      compareGerman(a.last_name, b.last_name) ||
      compareGerman(a.first_name, b.first_name) ||
      numberOrder.compare(a.member_number ?? "", b.member_number ?? ""),
  );
  const limit = options.limit ?? PICKER_ROW_LIMIT;
  return { rows: matching.slice(0, limit), matching, more: Math.max(0, matching.length - limit) };
}

/** The selection after picking one member. */
export function togglePick(mode: "single" | "multiple", value: readonly string[], id: string): string[] {
  if (mode === "single") return [id];
  return value.includes(id) ? value.filter((v) => v !== id) : [...value, id];
}

/** The selection with every given member added (kept in order, none twice). */
export function addAll(value: readonly string[], ids: readonly string[]): string[] {
  const seen = new Set(value);
  const next = [...value];
  for (const id of ids) {
    if (!seen.has(id)) {
      seen.add(id);
      next.push(id);
    }
  }
  return next;
}

/** What a key does in the picker: move to a row, pick the active row, or nothing (the key then
 *  stays with the field: Home, End and blank edit the search text). */
export type PickerKey = { move: number } | { pick: true } | null;

export function pickerKey(key: string, inSearch: boolean, active: number, count: number): PickerKey {
  switch (key) {
    case "ArrowDown":
      return { move: active + 1 };
    case "ArrowUp":
      return { move: active - 1 };
    case "Home":
      return inSearch ? null : { move: 0 };
    case "End":
      return inSearch ? null : { move: count - 1 };
    case "Enter":
      return count > 0 ? { pick: true } : null;
    case " ":
      return inSearch || count === 0 ? null : { pick: true };
  }
  return null;
}
