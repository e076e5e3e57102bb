import { DEFAULT_GROUP_COLOR, type GroupMember } from "../../api/groups";
import type { Member } from "../../api/members";

/** The colour a group is drawn in: its own, or the default blue. */
export const groupColor = (color: string | null | undefined) => color || DEFAULT_GROUP_COLOR;

/** Active members of the club not yet in the group whose full name contains the search, any case. */
export function candidates(members: readonly Member[], inGroup: readonly GroupMember[], search: string): Member[] {
  const taken = new Set(inGroup.map((m) => m.id));
  const needle = search.toLocaleLowerCase("de");
  return members.filter(
    (m) =>
      m.status === "active" &&
      !taken.has(m.id) &&
      `${m.first_name} ${m.last_name}`.toLocaleLowerCase("de").includes(needle),
  );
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
