import { call, callList } from "./client";

/** One issued receipt in the register; the donor as printed on it. */
export interface DonationReceiptRecord {
  id: string;
  club_id: string;
  /** null once the member record was deleted; the receipt stays. */
  member_id: string | null;
  member_number: string | null;
  /** "2026-0001": per club and year, never given twice. */
  number: string;
  year: number;
  sequence: number;
  kind: "donation" | "membership_fee" | "collective" | string;
  /** Cents; for a collective receipt the total. */
  amount: number;
  /** YYYY-MM-DD; null for a collective receipt. */
  donation_date: string | null;
  /** The year a collective receipt covers. */
  period_year: number | null;
  waives_expenses: number;
  donor_name: string;
  donor_street: string;
  donor_zip: string;
  donor_city: string;
  /** YYYY-MM-DD */
  issue_date: string;
  file_name: string;
  created_at: string;
}

/** A member with payments to confirm in a year, and the file a bulk run writes for them. */
export interface CollectiveCandidate {
  member_id: string;
  first_name: string;
  last_name: string;
  member_number: string | null;
  date_of_birth: string | null;
  payment_count: number;
  total_amount: number;
  file_name: string;
}

export const exportDonationReceiptPdf = (
  clubId: string,
  memberId: string,
  amountCents: number,
  donationDate: string,
  isMembershipFee: boolean,
  waivesExpenses: boolean,
  path: string,
) =>
  call<DonationReceiptRecord>("export_donation_receipt_pdf", {
    clubId,
    memberId,
    amountCents,
    donationDate,
    isMembershipFee,
    waivesExpenses,
    path,
  });

export const exportCollectiveDonationReceiptPdf = (clubId: string, memberId: string, year: number, path: string) =>
  call<DonationReceiptRecord>("export_collective_donation_receipt_pdf", { clubId, memberId, year, path });

/** Every member's collective receipt of the year into `folder`, all or none; with `taskId` it
 * reports its progress and may be cancelled (then no number is taken and no file written). */
export const exportCollectiveDonationReceipts = (clubId: string, year: number, folder: string, taskId?: string) =>
  call<{ count: number; files: string[] }>("export_collective_donation_receipts", { clubId, year, folder, ...(taskId ? { taskId } : {}) });

export const listCollectiveReceiptCandidates = (clubId: string, year: number) =>
  callList<CollectiveCandidate>("list_collective_receipt_candidates", { clubId, year });

export const listDonationReceipts = (clubId: string, year?: number | null) =>
  callList<DonationReceiptRecord>("list_donation_receipts", year ? { clubId, year } : { clubId });

export const exportDonationReceiptDuplicate = (receiptId: string, path: string) =>
  call<null>("export_donation_receipt_duplicate", { receiptId, path });

export const deleteDonationReceipt = (receiptId: string) => call<null>("delete_donation_receipt", { receiptId });
