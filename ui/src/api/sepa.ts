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

export interface SepaExportResult {
  file_path: string;
  transaction_count: number;
  total_amount: number;
}

export const generateSepaXml = (request: SepaExportRequest) => call<SepaExportResult>("generate_sepa_xml", { request });
