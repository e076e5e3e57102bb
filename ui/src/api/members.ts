import { call, callList } from "./client";

export interface Member {
  id: string;
  club_id: string;
  member_number: string | null;
  first_name: string;
  last_name: string;
  email: string | null;
  phone: string | null;
  date_of_birth: string | null;
  gender: string | null;
  address_street: string | null;
  address_zip: string | null;
  address_city: string | null;
  join_date: string;
  exit_date: string | null;
  status: string;
  role: string;
  iban: string | null;
  bic: string | null;
  sepa_mandate_ref: string | null;
  sepa_mandate_date: string | null;
  notes: string | null;
  custom_fields: string | null;
  created_at: string;
  updated_at: string;
}

export interface CreateMemberDto {
  club_id: string;
  first_name: string;
  last_name: string;
  join_date: string;
  member_number?: string;
  email?: string;
  phone?: string;
  date_of_birth?: string;
  gender?: string;
  address_street?: string;
  address_zip?: string;
  address_city?: string;
  status?: string;
  role?: string;
  iban?: string;
  bic?: string;
  notes?: string;
  custom_fields?: string;
}

export type UpdateMemberDto = Partial<Omit<CreateMemberDto, "club_id">> & { exit_date?: string };

/** Every field given (also an empty text) narrows the list. */
export interface MemberFilters {
  status?: string;
  role?: string;
  search?: string;
  group_id?: string;
}

export interface MemberStatistics {
  total: number;
  active: number;
  inactive: number;
  exited: number;
  by_gender: Array<[string, number]>;
  by_role: Array<[string, number]>;
  by_age_group: unknown[];
}

export interface UpcomingBirthday {
  id: string;
  first_name: string;
  last_name: string;
  date_of_birth: string;
  days_until: number;
  age: number;
}

export interface ImportResult {
  imported: number;
  skipped: number;
  errors: string[];
}

export const createMember = (member: CreateMemberDto) => call<Member>("create_member", { member });
export const getMember = (id: string) => call<Member>("get_member", { id });
export const updateMember = (id: string, data: UpdateMemberDto) => call<Member>("update_member", { id, data });
export const deleteMember = (id: string) => call<null>("delete_member", { id });
export const listMembers = (clubId: string, filters: MemberFilters = {}) =>
  callList<Member>("list_members", { clubId, filters });
export const bulkUpdateMemberStatus = (memberIds: string[], status: string) =>
  call<number>("bulk_update_member_status", { memberIds, status });
export const bulkAddToGroup = (memberIds: string[], groupId: string) =>
  call<number>("bulk_add_to_group", { memberIds, groupId });
export const getMemberStatistics = (clubId: string) => call<MemberStatistics>("get_member_statistics", { clubId });
export const getUpcomingBirthdays = (clubId: string, days: number | null = 30) =>
  callList<UpcomingBirthday>("get_upcoming_birthdays", { clubId, days });

/** CSV, XLSX, XLS or ODS; the program picks the reader from the file's extension. */
export const importMembersFile = (clubId: string, path: string) =>
  call<ImportResult>("import_members_file", { clubId, path });
/** CSV, XLSX or ODS by the extension of `path`. */
export const exportMembersFile = (clubId: string, path: string) =>
  call<null>("export_members_file", { clubId, path });
export const importMembersCsv = (clubId: string, path: string) =>
  call<ImportResult>("import_members_csv", { clubId, path });
export const exportMembersCsv = (clubId: string, path: string) => call<null>("export_members_csv", { clubId, path });
/** Writes one member's personal data as JSON; returns the confirmation text. */
export const exportMemberDataDsgvo = (memberId: string, path: string) =>
  call<string>("export_member_data_dsgvo", { memberId, path });
