import { call } from "./client";

export interface SepaExportRequest {
  club_id: string;
  creditor_iban: string;
  creditor_bic: string;
  creditor_id: string;
  /** YYYY-MM-DD */
  collection_date: string;
  fee_ids: string[];
  output_path: string;
}

/** A selected item the file leaves out, and why (German). */
export interface SepaPassedOver {
  fee_id: string;
  /** "Vorname Nachname"; empty when the item was not found. */
  member_name: string;
  reason: string;
}

export interface SepaExportResult {
  file_path: string;
  transaction_count: number;
  total_amount: number;
  passed_over: SepaPassedOver[];
}

export const generateSepaXml = (request: SepaExportRequest) => call<SepaExportResult>("generate_sepa_xml", { request });
