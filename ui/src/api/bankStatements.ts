import { call, callList } from "./client";

/** What the program proposes for one entry of a bank statement. */
export type BankEntryKind = "imported" | "direct_debit" | "settled" | "return" | "transfer" | "unmatched";

/** One account statement of the file read (a file may hold several). */
export interface BankStatementRead {
  account_iban: string;
  reference: string;
  /** YYYY-MM-DD */
  period_from: string;
  period_to: string;
  /** The file name, or "archiv.zip/eintrag.xml". */
  source: string;
  entry_count: number;
}

/** An open fee item of the member an entry is assigned to. */
export interface BankOpenItem {
  fee_id: string;
  /** Category and period, e.g. "Erwachsene 2026-01-01 bis 2026-12-31". */
  label: string;
  /** Cents still owed. */
  rest: number;
  due_date: string;
}

export interface BankEntryProposal {
  /** The entry's identity; decisions name entries by it. */
  key: string;
  /** Index into the statements read. */
  statement: number;
  booking_date: string;
  value_date: string;
  /** Cents, signed: money in is positive. */
  amount: number;
  counterparty_name: string;
  counterparty_iban: string;
  purpose: string;
  end_to_end_id: string;
  mandate_id: string;
  bank_reference: string;
  return_code: string;
  /** German explanation of return_code; "" when there is none. */
  return_reason: string;
  kind: BankEntryKind;
  /** Booked without asking when the import runs without decisions. */
  certain: boolean;
  /** Why the proposal was made (German). */
  reason: string;
  member_id: string | null;
  member_name: string;
  /** Items to pay (in this order) or to reopen. */
  fee_ids: string[];
  /** Of a return: cents the collection had paid and the bank's fee. */
  principal: number;
  charges: number;
  open_items: BankOpenItem[];
}

export interface BankStatementPreview {
  statements: BankStatementRead[];
  entries: BankEntryProposal[];
  certain_count: number;
  imported_count: number;
}

export type BankDecisionAction = "pay" | "return" | "cashbook" | "skip";

export interface BankDecision {
  key: string;
  action: BankDecisionAction;
  feeIds?: string[];
  /** Cash-book category of a "cashbook" decision. */
  category?: string;
}

export interface BankImportResult {
  booked: number;
  skipped: number;
  left_open: number;
  already_imported: number;
}

/** A statement as the list of imports keeps it. */
export interface BankStatementRecord {
  id: string;
  account_iban: string;
  reference: string;
  period_from: string;
  period_to: string;
  file_name: string;
  imported_at: string;
  entry_count: number;
  booked_count: number;
  skipped_count: number;
}

export const previewBankStatement = (clubId: string, path: string) =>
  call<BankStatementPreview>("preview_bank_statement", { clubId, path });

/** Cash-book categories per kind of booked entry. */
export interface BankCashbookCategories {
  payment: string;
  return: string;
  charges: string;
}

export const importBankStatement = (
  clubId: string,
  path: string,
  decisions: BankDecision[],
  bookInCashbook: boolean,
  categories?: BankCashbookCategories,
  taskId?: string,
) => call<BankImportResult>("import_bank_statement", { clubId, path, decisions, bookInCashbook, categories, ...(taskId ? { taskId } : {}) });

export const listBankStatements = (clubId: string) => callList<BankStatementRecord>("list_bank_statements", { clubId });
