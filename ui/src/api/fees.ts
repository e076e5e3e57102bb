import { call, callList } from "./client";

export interface FeeCategory {
  id: string;
  club_id: string;
  name: string;
  /** Cents per fee item. */
  amount: number;
  interval: string;
  age_from: number | null;
  age_to: number | null;
  description: string | null;
  /** 1 active, 0 retired. */
  is_active: number;
  created_at: string;
  updated_at: string;
}

export interface CreateFeeCategoryDto {
  club_id: string;
  name: string;
  amount: number;
  interval?: string;
  age_from?: number;
  age_to?: number;
  description?: string;
}

/** Absent and null both leave a field unchanged. */
export type UpdateFeeCategoryDto = Partial<Omit<CreateFeeCategoryDto, "club_id">>;

export interface MemberFee {
  id: string;
  member_id: string;
  fee_category_id: string;
  amount: number;
  period_start: string;
  period_end: string;
  status: string;
  due_date: string;
  paid_date: string | null;
  paid_amount: number | null;
  payment_method: string | null;
  reminder_count: number;
  last_reminder_date: string | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
}

export interface MemberFeeDetail {
  id: string;
  member_id: string;
  member_name: string;
  fee_category_id: string;
  category_name: string;
  amount: number;
  period_start: string;
  period_end: string;
  status: string;
  due_date: string;
  paid_date: string | null;
  paid_amount: number | null;
  reminder_count: number;
  last_reminder_date: string | null;
  member_number: string | null;
  payment_method: string | null;
  notes: string | null;
  /** The fee run that created the item; null for items from before runs were recorded. */
  fee_run_id: string | null;
}

export interface FeeRunResult {
  count: number;
  total_amount: number;
  /** The id of the recorded run (for undo). */
  preview_id: string;
  year: number;
  skipped_existing: number;
  unclear: number;
}

/** What a fee run is asked to do; everything but the club is optional. */
export interface FeeRunOptions {
  clubId: string;
  year?: number;
  categoryIds?: string[];
  /** Due date of yearly items (YYYY-MM-DD); default 1 March of the year. */
  yearlyDueDate?: string;
  /** Day of the period's first month on which shorter periods fall due (1–28); default 1. */
  dueDay?: number;
}

export interface FeeRunPreview {
  year: number;
  count: number;
  total_amount: number;
  skipped_existing: number;
  exempt: number;
  other_category: number;
  categories: Array<{
    category_id: string;
    name: string;
    interval: string;
    amount: number;
    members: number;
    count: number;
    total_amount: number;
  }>;
  unclear: Array<{ member_id: string; member_name: string; member_number: string; reason: string }>;
}

export interface FeeRun {
  id: string;
  year: number;
  item_count: number;
  total_amount: number;
  created_at: string;
  /** Items of the run that still exist. */
  remaining: number;
}

export interface FeeRunUndo {
  deleted: number;
  kept: number;
  kept_reasons: Array<{ reason: string; count: number }>;
  message: string;
}

/** Search, filters and order of the fee list, all applied in the database. */
export interface FeeListQuery {
  statusFilter?: string | null;
  search?: string;
  categoryId?: string;
  memberId?: string;
  periodStart?: string;
  year?: number;
  sort?: string;
  descending?: boolean;
}

export interface PaymentInput {
  feeId: string;
  /** Cents. */
  amount: number;
  /** "transfer", "direct_debit" or "cash". */
  method: string;
  /** YYYY-MM-DD, the day the money arrived. */
  date?: string;
  note?: string;
  bookInCashbook?: boolean;
}

export const createFeeCategory = (category: CreateFeeCategoryDto) =>
  call<FeeCategory>("create_fee_category", { category });
export const listFeeCategories = (clubId: string) => callList<FeeCategory>("list_fee_categories", { clubId });
export const updateFeeCategory = (id: string, data: UpdateFeeCategoryDto) =>
  call<null>("update_fee_category", { id, data });
export const deleteFeeCategory = (id: string) => call<null>("delete_fee_category", { id });

export const generateFeeRun = (options: FeeRunOptions, taskId?: string) =>
  call<FeeRunResult>("generate_fee_run", { ...options, ...(taskId ? { taskId } : {}) });
export const previewFeeRun = (options: FeeRunOptions) => call<FeeRunPreview>("preview_fee_run", { ...options });
export const listFeeRuns = (clubId: string) => callList<FeeRun>("list_fee_runs", { clubId });
export const deleteFeeRun = (runId: string) => call<FeeRunUndo>("delete_fee_run", { runId });
export const getMemberFeeCategory = (memberId: string) =>
  call<{ fee_category_id: string | null; fee_exempt: number }>("get_member_fee_category", { memberId });
/** Own category (null: by age) or exempt; returns the number of members changed. */
export const setMemberFeeCategory = (memberIds: string[], categoryId: string | null, exempt: boolean) =>
  call<number>("set_member_fee_category", { memberIds, categoryId, exempt });
export const queryMemberFees = (clubId: string, query: FeeListQuery) =>
  callList<MemberFeeDetail>("list_member_fees_detailed", { clubId, ...query });
export const listMemberFees = (clubId: string) => callList<MemberFee>("list_member_fees", { clubId });
export const listMemberFeesDetailed = (clubId: string, statusFilter: string | null = null) =>
  callList<MemberFeeDetail>("list_member_fees_detailed", { clubId, statusFilter });
/** Member id → name of the category of the member's latest-due fee item. */
export const getMemberFeeCategories = (clubId: string) =>
  call<Record<string, string>>("get_member_fee_categories", { clubId });

/** `amount` in cents. */
export const recordPayment = (feeId: string, amount: number, method: string) =>
  call<null>("record_payment", { feeId, amount, method });
export const recordPaymentAsMade = (input: PaymentInput) => call<null>("record_payment", { ...input });
/** "Zurücksetzen": a paid, part-paid or waived item becomes open again, with a note. */
export const resetFeeStatus = (feeId: string, note: string) =>
  call<{ note: string; message: string }>("reset_fee_status", { feeId, note });
export const updateFeeStatus = (feeId: string, status: string) => call<null>("update_fee_status", { feeId, status });
export const deleteMemberFee = (feeId: string) => call<null>("delete_member_fee", { feeId });
/** Returns the number of fee items on which a reminder was recorded. */
export const sendFeeReminder = (feeIds: string[]) => call<number>("send_fee_reminder", { feeIds });
/** Writes the reminder letters for the open items among `feeIds`; returns the number of letters. */
export const exportFeeReminderPdf = (clubId: string, feeIds: string[], path: string, taskId?: string) =>
  call<{ letters: number }>("export_fee_reminder_pdf", { clubId, feeIds, path, ...(taskId ? { taskId } : {}) });

/** One page of the fee list with the count and the open and paid sums (cents) of every match. */
export interface FeePage {
  rows: MemberFeeDetail[];
  total: number;
  open_sum: number;
  paid_sum: number;
}
/** One page of the fee items matching `query`, sorted, filtered and searched by the program. */
export const listMemberFeesPage = (clubId: string, query: FeeListQuery, offset: number, limit: number) =>
  call<FeePage>("list_member_fees_page", { clubId, ...query, offset, limit });
/** The ids of every fee item matching `query`, in the order of the pages. */
export const listMemberFeeIds = (clubId: string, query: FeeListQuery) =>
  callList<string>("list_member_fee_ids", { clubId, ...query });
