import { call } from "./client";

export const exportCashbookPdf = (clubId: string, year: number, path: string, taskId?: string) =>
  call<null>("export_cashbook_pdf", { clubId, year, path, ...(taskId ? { taskId } : {}) });
/** With `memberIds` only those members, in that order (the list as shown); otherwise all. */
export const exportMemberListPdf = (clubId: string, path: string, memberIds?: string[], taskId?: string) =>
  call<null>("export_member_list_pdf", { clubId, path, ...(memberIds ? { memberIds } : {}), ...(taskId ? { taskId } : {}) });
