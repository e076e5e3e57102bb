import { call } from "./client";

export interface CashbookEntry {
  id: string;
  club_id: string;
  entry_number: number;
  date: string;
  description: string;
  category: string;
  /** Positive cents; the direction comes from `entry_type`. */
  amount: number;
  /** "income" or "expense". */
  entry_type: string;
  receipt_path: string | null;
  fiscal_year: number;
  tax_category: string | null;
  created_at: string;
  updated_at: string;
  /** The member the entry came from, for donation receipts; null for none. */
  member_id: string | null;
  /** First and last name of that member. */
  member_name: string | null;
  /** Set when the stored amount is no whole number of cents (a damaged backup): `amount` is
   * then 0, the entry is left out of the sums, and `stored_amount` is what is stored. */
  amount_invalid?: boolean;
  stored_amount?: string;
}

export interface CreateCashbookEntryDto {
  club_id: string;
  date: string;
  description: string;
  category: string;
  amount: number;
  entry_type: "income" | "expense";
  receipt_path?: string | null;
  fiscal_year: number;
  tax_category?: string | null;
  member_id?: string | null;
}

/** Absent or null leaves a field unchanged. */
export interface UpdateCashbookEntryDto {
  date?: string;
  description?: string;
  category?: string;
  amount?: number;
  entry_type?: "income" | "expense";
  tax_category?: string;
  /** A member id links the entry; "" removes the link. */
  member_id?: string;
}

export interface CashbookOverview {
  entries: CashbookEntry[];
  balance: number;
  total_income: number;
  total_expense: number;
}

export interface FinanceStatistics {
  total_income: number;
  total_expense: number;
  balance: number;
  open_fees: number;
  paid_fees: number;
  /** Category and net cents (income positive, expense negative). */
  by_category: Array<[string, number]>;
}

export const createCashbookEntry = (entry: CreateCashbookEntryDto) =>
  call<CashbookEntry>("create_cashbook_entry", { entry });
export const getCashbook = (clubId: string, year: number) => call<CashbookOverview>("get_cashbook", { clubId, year });
export const updateCashbookEntry = (id: string, data: UpdateCashbookEntryDto) =>
  call<null>("update_cashbook_entry", { id, data });
export const deleteCashbookEntry = (id: string) => call<null>("delete_cashbook_entry", { id });
/** Copies a receipt into the program's folder; returns the path of the copy. */
export const copyReceiptFile = (sourcePath: string) => call<string>("copy_receipt_file", { sourcePath });
/**
 * Removes a receipt copy that no entry records (after a booking failed). The program refuses any
 * path that is not such a copy inside its receipts folder.
 */
export const discardReceiptFile = (path: string) => call<null>("discard_receipt_file", { path });
/** The stored receipt of a booking; refused when the stored path leads outside the receipts folder. */
export const getReceiptPath = (entryId: string) => call<string>("get_receipt_path", { entryId });
export const getFinanceStatistics = (clubId: string, year: number) =>
  call<FinanceStatistics>("get_finance_statistics", { clubId, year });

/** Search, type filter and order of the cash book of one year, applied by the program. */
export interface CashbookQuery {
  year: number;
  entryType?: "income" | "expense";
  search?: string;
  sort: string;
  descending: boolean;
}
/** One page of the cash book with the count of matches and the sums of the whole year. */
export interface CashbookPage {
  rows: CashbookEntry[];
  total: number;
  total_income: number;
  total_expense: number;
  balance: number;
  /** Entries of the year whose amount is no whole number of cents, on any page. */
  invalid_count: number;
}
export const listCashbookPage = (clubId: string, query: CashbookQuery, offset: number, limit: number) =>
  call<CashbookPage>("list_cashbook_page", { clubId, ...query, offset, limit });
