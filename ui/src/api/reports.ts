import { call } from "./client";

export const exportCashbookPdf = (clubId: string, year: number, path: string) =>
  call<null>("export_cashbook_pdf", { clubId, year, path });
/** With `memberIds` only those members, in that order (the list as shown); otherwise all. */
export const exportMemberListPdf = (clubId: string, path: string, memberIds?: string[]) =>
  call<null>("export_member_list_pdf", memberIds ? { clubId, path, memberIds } : { clubId, path });
