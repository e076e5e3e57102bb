import { call } from "./client";

export const exportCashbookPdf = (clubId: string, year: number, path: string) =>
  call<null>("export_cashbook_pdf", { clubId, year, path });
export const exportMemberListPdf = (clubId: string, path: string) =>
  call<null>("export_member_list_pdf", { clubId, path });
