import { call } from "./client";

/** The bank behind a German IBAN, as far as the program's bank directory knows it. */
export interface BankInfo {
  bank_code: string;
  bank_name: string;
  place: string;
}

/** null for a foreign or mistyped IBAN or a bank the directory does not know. */
export const lookupBank = (iban: string) => call<BankInfo | null>("lookup_bank", { iban });
