import { call, callList } from "./client";

export interface Group {
  id: string;
  club_id: string;
  name: string;
  description: string | null;
  color: string | null;
  leader_id: string | null;
  created_at: string;
  updated_at: string;
}

/** One group of a member (`get_member_groups`). */
export interface GroupSummary {
  id: string;
  name: string;
  color: string | null;
}

/** A reduced member record (`get_group_members`). */
export interface GroupMember {
  id: string;
  first_name: string;
  last_name: string;
  email: string | null;
  status: string;
  role: string;
}

export interface CreateGroupDto {
  club_id: string;
  name: string;
  description?: string | null;
  color?: string | null;
  leader_id?: string | null;
}

export interface UpdateGroupDto {
  name?: string;
  description?: string | null;
  color?: string | null;
  leader_id?: string | null;
}

export const DEFAULT_GROUP_COLOR = "#3b82f6";

export const createGroup = (group: CreateGroupDto) => call<Group>("create_group", { group });
export const listGroups = (clubId: string) => callList<Group>("list_groups", { clubId });
/** Members per group of a club (group id → count). */
export const getGroupMemberCounts = (clubId: string) => call<Record<string, number>>("get_group_member_counts", { clubId });
export const getGroup = (groupId: string) => call<Group>("get_group", { groupId });
export const updateGroup = (id: string, data: UpdateGroupDto) => call<null>("update_group", { id, data });
export const deleteGroup = (id: string) => call<null>("delete_group", { id });
export const addMemberToGroup = (groupId: string, memberId: string) =>
  call<null>("add_member_to_group", { groupId, memberId });
export const removeMemberFromGroup = (groupId: string, memberId: string) =>
  call<null>("remove_member_from_group", { groupId, memberId });
export const getMemberGroups = (memberId: string) => callList<GroupSummary>("get_member_groups", { memberId });
export const getGroupMembers = (groupId: string) => callList<GroupMember>("get_group_members", { groupId });
