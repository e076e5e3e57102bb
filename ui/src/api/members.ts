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
  /** The SEPA mandate: reference (1–35 SEPA characters, unique in the club) and signature date. */
  sepa_mandate_ref?: string;
  sepa_mandate_date?: string;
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
  /** Only in the modes "new" and "update": members changed, and matched members left as they were. */
  updated?: number;
  unchanged?: number;
}

/** "insert": every row becomes a new member (also without a mode); "new": only rows that name no
 * stored member; "update": those, and the other rows' non-empty fields written into their members. */
export type ImportMode = "insert" | "new" | "update";

export interface ImportChange {
  field: string;
  /** German caption of the field, as in the export ("E-Mail", "Ort"). */
  label: string;
  old: string | null;
  new: string;
}

export interface ImportPreviewRow {
  /** The row's number in the file; the header is row 1. */
  row: number;
  kind: "new" | "match" | "error";
  /** An error row that belongs to an erased member: imported only when confirmed as a new person. */
  held_back?: boolean;
  /** "neu", "passt zu Mitglied …" or the row's error. */
  text: string;
  first_name: string | null;
  last_name: string | null;
  member_number: string | null;
  member_id: string | null;
  changes: ImportChange[];
}

export interface ImportPreview {
  new: number;
  /** Rows naming a stored member; `changed` of them would change it. */
  matching: number;
  changed: number;
  failing: number;
  rows: ImportPreviewRow[];
}

export const createMember = (member: CreateMemberDto) => call<Member>("create_member", { member });
export const getMember = (id: string) => call<Member>("get_member", { id });
export const updateMember = (id: string, data: UpdateMemberDto) => call<Member>("update_member", { id, data });
/** Deletes a member. One with paid fees is deleted only with `confirmName` equal to first name,
 * blank, last name (as the user typed it); the program refuses otherwise. */
export const deleteMember = (id: string, confirmName?: string) =>
  call<null>("delete_member", confirmName === undefined ? { id } : { id, confirmName });

/** What deleting a member would take along: fee items (paid, open), bookings, other records. */
export interface MemberDeleteImpact {
  fees: number;
  paid_fees: number;
  open_fees: number;
  bookings: number;
  other: number;
}
export const getMemberDeleteImpact = (id: string) => call<MemberDeleteImpact>("get_member_delete_impact", { id });
/** The member's open, overdue and reminded fee items become waived; returns how many. */
export const waiveOpenFees = (memberId: string) => call<number>("waive_open_fees", { memberId });

/** Fields a confirmed bulk change may set. */
export interface BulkMemberChange {
  status?: string;
  exit_date?: string;
  role?: string;
  sepa_mandate_ref?: string;
  sepa_mandate_date?: string;
}
/** What a bulk change replaced; handed back unchanged to `undoMemberChanges`. */
export type MemberUndo = Array<Record<string, unknown>>;
export const bulkUpdateMembers = (memberIds: string[], data: BulkMemberChange) =>
  call<{ changed: number; undo: MemberUndo }>("bulk_update_members", { memberIds, data });
/** Restores the values before a bulk change, all or none; refused when a member changed since. */
export const undoMemberChanges = (undo: MemberUndo) => call<number>("undo_member_changes", { undo });
/** Adds members to a group, all or none; names the memberships made for the undo. */
export const addMembersToGroup = (memberIds: string[], groupId: string) =>
  call<{ added: number; membershipIds: string[] }>("add_members_to_group", { memberIds, groupId });
export const undoGroupAdditions = (membershipIds: string[]) =>
  call<number>("undo_group_additions", { membershipIds });
export const listMembers = (clubId: string, filters: MemberFilters = {}) =>
  callList<Member>("list_members", { clubId, filters });
/** The order of a paged list: a column the program knows and the direction. */
export interface PageSort {
  sort: string;
  descending: boolean;
}
/** One page of a list and the count of all rows that match. */
export interface ListPage<T> {
  rows: T[];
  total: number;
}
/** One page of the members matching `filters`, sorted and searched by the program. */
export const listMembersPage = (clubId: string, filters: MemberFilters, order: PageSort, offset: number, limit: number) =>
  call<ListPage<Member>>("list_members_page", { clubId, filters, ...order, offset, limit });
/** The ids of every member matching `filters`, in the order of the pages. */
export const listMemberIds = (clubId: string, filters: MemberFilters, order: PageSort) =>
  callList<string>("list_member_ids", { clubId, filters, ...order });
export const bulkUpdateMemberStatus = (memberIds: string[], status: string) =>
  call<number>("bulk_update_member_status", { memberIds, status });
export const bulkAddToGroup = (memberIds: string[], groupId: string) =>
  call<number>("bulk_add_to_group", { memberIds, groupId });
export const getMemberStatistics = (clubId: string) => call<MemberStatistics>("get_member_statistics", { clubId });
export const getUpcomingBirthdays = (clubId: string, days: number | null = 30) =>
  callList<UpcomingBirthday>("get_upcoming_birthdays", { clubId, days });

/** CSV, XLSX, XLS or ODS; the program picks the reader from the file's extension. */
/**
 * `confirmedRows`: rows of erased members (`held_back` in the preview) the user confirmed as new
 * people; without them such rows are held back.
 */
export const importMembersFile = (
  clubId: string,
  path: string,
  mode?: ImportMode,
  confirmedRows: number[] = [],
  /** Reports the rows' progress under this id (store/progress.ts); "Abbrechen" stores nothing. */
  taskId?: string,
) =>
  call<ImportResult>("import_members_file", {
    clubId,
    path,
    ...(mode ? { mode } : {}),
    ...(confirmedRows.length > 0 ? { confirmedRows: confirmedRows.join(",") } : {}),
    ...(taskId ? { taskId } : {}),
  });
/** Reads the file as the import does and tells per row what the import would do; writes nothing. */
export const previewMembersImport = (clubId: string, path: string) =>
  call<ImportPreview>("preview_members_import", { clubId, path });
/** CSV, XLSX or ODS by the extension of `path`; with `memberIds` only those members, in that
 * order (the list as shown), otherwise all. German headings, words and dates. */
export const exportMembersFile = (clubId: string, path: string, memberIds?: string[]) =>
  call<null>("export_members_file", memberIds ? { clubId, path, memberIds } : { clubId, path });
export const importMembersCsv = (clubId: string, path: string) =>
  call<ImportResult>("import_members_csv", { clubId, path });
export const exportMembersCsv = (clubId: string, path: string) => call<null>("export_members_csv", { clubId, path });
/** Writes one member's personal data as JSON; returns the confirmation text. */
export const exportMemberDataDsgvo = (memberId: string, path: string) =>
  call<string>("export_member_data_dsgvo", { memberId, path });

/** Erases an exited member's personal data and keeps the books; returns the confirmation text. */
export const anonymizeMember = (id: string) => call<string>("anonymize_member", { id });
/** The same for several exited members, all or none. */
/** Erases the personal data of exited members, all or none; with `taskId` it reports its progress
 * and stops on "Abbrechen" with nothing erased. */
export const anonymizeMembers = (ids: string[], taskId?: string) =>
  call<string>("anonymize_members", taskId ? { ids, taskId } : { ids });
/** Exited members whose exit lies longer back than the club's erasure period. */
/** A former member due for erasure; `exit_date_note` says when the exit date is missing or unreadable. */
export type MemberDueForErasure = Member & { exit_date_note?: string | null };
export const listMembersDueForErasure = (clubId: string) =>
  callList<MemberDueForErasure>("list_members_due_for_erasure", { clubId });
