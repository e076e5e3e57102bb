// The one way to choose people: group members, attendance, a message's sender, a receipt's
// donor. Search by any words of name, number or e-mail; every row shows the member number and
// the birth date, so that two members of the same name can be told apart.
import { Search } from "lucide-react";
import { useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { listGroups } from "../api/groups";
import { listMembers, type Member } from "../api/members";
import { useLoad } from "../hooks/useLoad";
import { Input } from "./ui/input";
import { InlineNotice } from "./ui/notice";
import { Select } from "./ui/select";
import { Spinner } from "./ui/spinner";

import { PickerOption, SelectionBar } from "./member-picker-option";
import { ALL_MEMBERS, addAll, pickedOf, pickerKey, pickerRows, togglePick, type PickedMember } from "./memberPickerRows";

export type { PickedMember } from "./memberPickerRows";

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
    const k = pickerKey(e.key, inSearch, activeIndex, shown.rows.length);
    if (!k) return;
    e.preventDefault();
    if ("move" in k) moveTo(k.move);
    else if (activeRow) pick(activeRow.id);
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
        <SelectionBar
          count={value.length}
          onWholeGroup={groupId !== ALL_MEMBERS ? () => emit(addAll(value, wholeGroup.map((m) => m.id))) : null}
          wholeGroupDisabled={groupMembers.loading || wholeGroup.length === 0}
          onClear={() => emit([])}
        />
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
          shown.rows.map((m, i) => (
            <PickerOption
              key={m.id}
              id={optionId(m.id)}
              member={m}
              multiple={mode === "multiple"}
              selected={selected.has(m.id)}
              active={i === activeIndex}
              onPick={() => {
                setActive(i);
                pick(m.id);
              }}
            />
          ))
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
