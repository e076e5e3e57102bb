import * as api from "../api/members";
import type { CreateMemberDto, Member, MemberFilters, UpdateMemberDto } from "../api/members";
import { explainError, type ExplainedError } from "../lib/errors";
import { createStore, useStore } from "./createStore";

// The current club's members, shared by the member list and the donation receipts. Loaded
// whole; searched, filtered and sorted in the interface.
interface MemberState {
  /** The club the list belongs to; null before the first load. */
  clubId: string | null;
  members: Member[];
  loading: boolean;
  error: ExplainedError | null;
  /** Sent with every load; no screen changes it. */
  filters: MemberFilters;
}

export const memberStore = createStore<MemberState>({
  clubId: null,
  members: [],
  loading: false,
  error: null,
  filters: {},
});

let request = 0;

/** Loads the club's members; a failure is kept in `error`, never thrown. A late answer for an
 * older request (another club) is dropped. */
export async function fetchMembers(clubId: string): Promise<void> {
  const ticket = ++request;
  const switching = memberStore.get().clubId !== clubId;
  memberStore.set({ clubId, loading: true, error: null, ...(switching ? { members: [] } : {}) });
  try {
    const members = await api.listMembers(clubId, memberStore.get().filters);
    if (ticket === request) memberStore.set({ members, loading: false });
  } catch (e) {
    console.error("list_members:", e);
    if (ticket === request) memberStore.set({ error: explainError(e, "load"), loading: false });
  }
}

export async function createMember(member: CreateMemberDto): Promise<Member> {
  const created = await api.createMember(member);
  if (memberStore.get().clubId === created.club_id) memberStore.set({ members: [...memberStore.get().members, created] });
  return created;
}

export async function updateMember(id: string, data: UpdateMemberDto): Promise<Member> {
  const updated = await api.updateMember(id, data);
  memberStore.set({ members: memberStore.get().members.map((m) => (m.id === id ? updated : m)) });
  return updated;
}

export async function deleteMember(id: string, confirmName?: string): Promise<void> {
  await api.deleteMember(id, confirmName);
  memberStore.set({ members: memberStore.get().members.filter((m) => m.id !== id) });
}

export function useMemberStore<T>(select: (s: MemberState) => T): T {
  return useStore(memberStore, select);
}
