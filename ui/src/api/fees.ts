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
}

export interface FeeRunResult {
  count: number;
  total_amount: number;
  preview_id: string;
}

export const createFeeCategory = (category: CreateFeeCategoryDto) =>
  call<FeeCategory>("create_fee_category", { category });
export const listFeeCategories = (clubId: string) => callList<FeeCategory>("list_fee_categories", { clubId });
export const updateFeeCategory = (id: string, data: UpdateFeeCategoryDto) =>
  call<null>("update_fee_category", { id, data });
export const deleteFeeCategory = (id: string) => call<null>("delete_fee_category", { id });

export const generateFeeRun = (clubId: string, year: number) => call<FeeRunResult>("generate_fee_run", { clubId, year });
export const listMemberFees = (clubId: string) => callList<MemberFee>("list_member_fees", { clubId });
export const listMemberFeesDetailed = (clubId: string, statusFilter: string | null = null) =>
  callList<MemberFeeDetail>("list_member_fees_detailed", { clubId, statusFilter });
/** Member id → name of the category of the member's latest-due fee item. */
export const getMemberFeeCategories = (clubId: string) =>
  call<Record<string, string>>("get_member_fee_categories", { clubId });

/** `amount` in cents. */
export const recordPayment = (feeId: string, amount: number, method: string) =>
  call<null>("record_payment", { feeId, amount, method });
export const updateFeeStatus = (feeId: string, status: string) => call<null>("update_fee_status", { feeId, status });
export const deleteMemberFee = (feeId: string) => call<null>("delete_member_fee", { feeId });
/** Returns the number of fee items on which a reminder was recorded. */
export const sendFeeReminder = (feeIds: string[]) => call<number>("send_fee_reminder", { feeIds });
