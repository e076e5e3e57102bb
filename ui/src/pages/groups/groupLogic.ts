import { DEFAULT_GROUP_COLOR, type GroupMember } from "../../api/groups";
import type { Member } from "../../api/members";
import { matchesSearch } from "../../lib/table";

/** The colour a group is drawn in: its own, or the default blue. */
export const groupColor = (color: string | null | undefined) => color || DEFAULT_GROUP_COLOR;

/** Colours a new group is offered, in this order; clearly apart from each other. */
export const GROUP_PALETTE: readonly string[] = [
  DEFAULT_GROUP_COLOR,
  "#ef4444",
  "#22c55e",
  "#f59e0b",
  "#8b5cf6",
  "#ec4899",
  "#14b8a6",
  "#f97316",
  "#6366f1",
  "#84cc16",
  "#06b6d4",
  "#a855f7",
];

/** The first colour of the palette no group uses (a group without colour uses the default blue);
 * when all are taken, the least used one. */
export function unusedColor(used: ReadonlyArray<string | null | undefined>): string {
  const counts = new Map<string, number>(GROUP_PALETTE.map((c) => [c, 0]));
  for (const c of used) {
    const key = groupColor(c).toLowerCase();
    if (counts.has(key)) counts.set(key, counts.get(key)! + 1);
  }
  let best = GROUP_PALETTE[0];
  for (const c of GROUP_PALETTE) if (counts.get(c)! < counts.get(best)!) best = c;
  return best;
}

/** "1 Mitglied", "5 Mitglieder". */
export const memberCountText = (n: number) => (n === 1 ? "1 Mitglied" : `${n} Mitglieder`);

/** Active members of the club not yet in the group whose full name contains the search, any case. */
export function candidates(members: readonly Member[], inGroup: readonly GroupMember[], search: string): Member[] {
  const taken = new Set(inGroup.map((m) => m.id));
  return members.filter((m) => m.status === "active" && !taken.has(m.id) && matchesSearch([`${m.first_name} ${m.last_name}`], search));
}

/**
 * The record a group form sends: name trimmed, an empty description as null. A description the
 * user emptied while editing goes as empty text instead: the program leaves a field it gets as
 * null unchanged, so null would keep the old text while the page showed it gone.
 */
export function groupFields(name: string, description: string, color: string, storedDescription: string | null = null) {
  const emptied = description === "" && storedDescription !== null && storedDescription !== "";
  return {
    name: name.trim(),
    description: description !== "" ? description : emptied ? "" : null,
    color: color || null,
  };
}
