// The one way to choose people: group members, attendance, a message's sender, a receipt's
// donor. Search by any words of name, number or e-mail; every row shows the member number and
// the birth date, so that two members of the same name can be told apart.
import { Check, Search } from "lucide-react";
import { useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { listGroups } from "../api/groups";
import { listMembers, type Member } from "../api/members";
import { useLoad } from "../hooks/useLoad";
import { cn } from "../lib/cn";
import { formatDate } from "../lib/format";
import { searchHaystack, matchesWords, searchWords } from "../lib/search";
import { compareGerman } from "../lib/table";
import { Button } from "./ui/button";
import { Input } from "./ui/input";
import { InlineNotice } from "./ui/notice";
import { Select } from "./ui/select";
import { Spinner } from "./ui/spinner";

export interface PickedMember {
  id: string;
  first_name: string;
  last_name: string;
  member_number: string | null;
  date_of_birth: string | null; // YYYY-MM-DD
}

export interface MemberPickerProps {
  clubId: string;
  mode: "single" | "multiple";
  /** The selected member ids. */
  value: string[];
  onChange: (ids: string[], members: PickedMember[]) => void;
  /** "active" (the default) offers active members only. */
  status?: "active" | "all";
  /** Members not offered, e.g. those already in the group. */
  excludeIds?: string[];
  /** Accessible label of the list, German. */
  label?: string;
  placeholder?: string;
  /** A group filter; shown by default in "multiple" mode. */
  showGroupFilter?: boolean;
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

export function MemberPicker({
  clubId,
  mode,
  value,
  onChange,
  status = "active",
  excludeIds,
  label = mode === "single" ? "Mitglied auswählen" : "Mitglieder auswählen",
  placeholder = "Name oder Mitgliedsnummer suchen",
  showGroupFilter = mode === "multiple",
}: MemberPickerProps) {
  const listId = useId();
  const [query, setQuery] = useState("");
  const [groupId, setGroupId] = useState(ALL_MEMBERS);
  const [active, setActive] = useState(0);
  const listRef = useRef<HTMLDivElement>(null);

  const members = useLoad(`${clubId}|${status}`, () => listMembers(clubId, status === "active" ? { status: "active" } : {}), "list_members");
  const groups = useLoad(showGroupFilter ? clubId : null, () => listGroups(clubId), "list_groups");
  const groupMembers = useLoad(
    showGroupFilter && groupId !== ALL_MEMBERS ? `${clubId}|${groupId}` : null,
    () => listMembers(clubId, { group_id: groupId }),
    "list_members",
  );

  const groupIds = useMemo(
    () => (groupId === ALL_MEMBERS ? null : new Set((groupMembers.data ?? []).map((m) => m.id))),
    [groupId, groupMembers.data],
  );
  const all = members.data;
  const shown = useMemo(
    () => pickerRows(all ?? [], query, { excludeIds, groupMemberIds: groupIds }),
    [all, query, excludeIds, groupIds],
  );
  // "Alle der Gruppe auswählen" takes the whole group, whatever the search shows.
  const wholeGroup = useMemo(
    () => (groupIds === null ? [] : pickerRows(all ?? [], "", { excludeIds, groupMemberIds: groupIds }).matching),
    [all, excludeIds, groupIds],
  );
  const byId = useMemo(() => new Map((all ?? []).map((m) => [m.id, m])), [all]);

  const emit = (ids: string[]) => {
    const picked = ids.map((id) => byId.get(id)).filter((m): m is Member => m !== undefined);
    onChange(ids, picked.map(pickedOf));
  };
  const pick = (id: string) => emit(togglePick(mode, value, id));

  const activeIndex = Math.min(active, Math.max(0, shown.rows.length - 1));
  const activeRow = shown.rows[activeIndex];
  const optionId = (id: string) => `${listId}-${id}`;

  const moveTo = (index: number) => {
    const next = Math.max(0, Math.min(index, shown.rows.length - 1));
    setActive(next);
    const row = shown.rows[next];
    if (row) listRef.current?.querySelector(`[id="${CSS.escape(optionId(row.id))}"]`)?.scrollIntoView({ block: "nearest" });
  };

  const onKey = (e: KeyboardEvent<HTMLElement>, inSearch: boolean) => {
    switch (e.key) {
      case "ArrowDown":
        e.preventDefault();
        moveTo(activeIndex + 1);
        break;
      case "ArrowUp":
        e.preventDefault();
        moveTo(activeIndex - 1);
        break;
      case "Home":
        if (inSearch) return;
        e.preventDefault();
        moveTo(0);
        break;
      case "End":
        if (inSearch) return;
        e.preventDefault();
        moveTo(shown.rows.length - 1);
        break;
      case "Enter":
        if (activeRow) {
          e.preventDefault();
          pick(activeRow.id);
        }
        break;
      case " ":
        if (inSearch) return; // a blank belongs to the query
        if (activeRow) {
          e.preventDefault();
          pick(activeRow.id);
        }
        break;
    }
  };

  const selected = new Set(value);
  const groupChoices = groups.data ?? [];

  return (
    <div className="flex min-h-0 flex-col gap-2" data-testid="member-picker">
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative min-w-[12rem] flex-1">
          <Search className="pointer-events-none absolute left-2.5 top-3 h-4 w-4 text-muted-foreground" aria-hidden="true" />
          <Input
            type="search"
            role="combobox"
            aria-label={`${label}: Suche`}
            aria-controls={listId}
            aria-expanded="true"
            aria-activedescendant={activeRow ? optionId(activeRow.id) : undefined}
            placeholder={placeholder}
            className="pl-8"
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setActive(0);
            }}
            onKeyDown={(e) => onKey(e, true)}
          />
        </div>
        {showGroupFilter && groupChoices.length > 0 && (
          <Select
            aria-label="Gruppe"
            className="w-auto min-w-[10rem] flex-none"
            value={groupId}
            onChange={(e) => {
              setGroupId(e.target.value);
              setActive(0);
            }}
            options={[{ value: ALL_MEMBERS, label: "Alle Mitglieder" }, ...groupChoices.map((g) => ({ value: g.id, label: g.name }))]}
          />
        )}
      </div>
      {mode === "multiple" && (
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <span data-testid="picker-count" aria-live="polite">
            {value.length} ausgewählt
          </span>
          {groupId !== ALL_MEMBERS && (
            <Button
              type="button"
              size="sm"
              variant="outline"
              disabled={groupMembers.loading || wholeGroup.length === 0}
              onClick={() => emit(addAll(value, wholeGroup.map((m) => m.id)))}
            >
              Alle der Gruppe auswählen
            </Button>
          )}
          {value.length > 0 && (
            <Button type="button" size="sm" variant="ghost" onClick={() => emit([])}>
              Auswahl leeren
            </Button>
          )}
        </div>
      )}
      {members.error && <InlineNotice title="Die Mitglieder konnten nicht geladen werden." error={members.error} />}
      {groupMembers.error && <InlineNotice title="Die Gruppe konnte nicht geladen werden." error={groupMembers.error} />}
      <div
        ref={listRef}
        id={listId}
        role="listbox"
        aria-label={label}
        aria-multiselectable={mode === "multiple" ? true : undefined}
        aria-activedescendant={activeRow ? optionId(activeRow.id) : undefined}
        aria-busy={members.loading || groupMembers.loading}
        tabIndex={0}
        onKeyDown={(e) => onKey(e, false)}
        className="max-h-72 min-h-[6rem] overflow-y-auto rounded-md border focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
      >
        {members.loading || groupMembers.loading ? (
          <div className="flex justify-center p-4">
            <Spinner className="h-6 w-6" />
          </div>
        ) : shown.rows.length === 0 ? (
          <p className="p-3 text-sm text-muted-foreground">Keine passenden Mitglieder.</p>
        ) : (
          shown.rows.map((m, i) => {
            const isSelected = selected.has(m.id);
            return (
              <div
                key={m.id}
                id={optionId(m.id)}
                role="option"
                aria-selected={isSelected}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => {
                  setActive(i);
                  pick(m.id);
                }}
                className={cn(
                  "flex cursor-pointer items-center gap-2 px-3 py-1.5 text-sm",
                  i === activeIndex && "bg-muted",
                  isSelected && "font-medium",
                )}
              >
                <span
                  aria-hidden="true"
                  className={cn(
                    "flex h-4 w-4 flex-none items-center justify-center border",
                    mode === "multiple" ? "rounded-sm" : "rounded-full",
                    isSelected ? "border-primary bg-primary text-primary-foreground" : "border-input",
                  )}
                >
                  {isSelected && <Check className="h-3 w-3" />}
                </span>
                <span className="min-w-0 flex-1 truncate" title={pickerName(m)}>
                  {pickerName(m)}
                </span>
                <span className="flex-none text-xs text-muted-foreground">{pickerDetail(m)}</span>
              </div>
            );
          })
        )}
        {shown.more > 0 && !members.loading && (
          <p className="border-t px-3 py-1.5 text-xs text-muted-foreground" data-testid="picker-more">
            … {shown.more} weitere, Suche verfeinern
          </p>
        )}
      </div>
    </div>
  );
}
