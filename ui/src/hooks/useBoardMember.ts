// The club's board member: the member the program acts as when it writes a message, votes or
// comments. Kept as a club setting, so it travels with backups; chosen on the settings screen.
import { getMember } from "../api/members";
import { getSetting } from "../api/settings";
import type { PickedMember } from "../components/member-picker";
import { useLoad, type Loaded } from "./useLoad";

/** The setting that names the board member the program acts as. */
export const BOARD_MEMBER_KEY = "board_member_id";

export interface BoardMember {
  /** The stored id, "" when none is set. */
  id: string;
  /** The member when the id names an active member of the club, else null. */
  member: PickedMember | null;
  /** A stored member who can no longer act (left, erased or deleted). */
  unusable: boolean;
}

/** The club's board member as the settings name it. */
export async function loadBoardMember(clubId: string): Promise<BoardMember> {
  const id = (await getSetting(clubId, BOARD_MEMBER_KEY)) ?? "";
  if (id === "") return { id, member: null, unusable: false };
  try {
    const m = await getMember(id);
    const usable = m.club_id === clubId && m.status === "active";
    return { id, member: usable ? m : null, unusable: !usable };
  } catch {
    // Deleted since: the user picks again.
    return { id, member: null, unusable: true };
  }
}

export function useBoardMember(clubId: string | null): Loaded<BoardMember> {
  return useLoad(clubId, () => loadBoardMember(clubId!), "get_setting board_member_id");
}

/** "Vera Vorstand" */
export const memberName = (m: Pick<PickedMember, "first_name" | "last_name">) => `${m.first_name} ${m.last_name}`;

