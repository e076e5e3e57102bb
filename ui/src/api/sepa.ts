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
  /** Items already in a registered file are collected again only with this deliberate choice. */
  allow_repeat?: boolean;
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
  /** The file's entry in the register. */
  sepa_file_id: string;
}

export const generateSepaXml = (request: SepaExportRequest, taskId?: string) =>
  call<SepaExportResult>("generate_sepa_xml", taskId ? { request, taskId } : { request });

/** An open fee item the SEPA screen offers, with what it must show before an export. */
export interface SepaCandidate {
  id: string;
  member_id: string;
  first_name: string;
  last_name: string;
  member_number: string | null;
  amount: number;
  due_date: string;
  iban: string | null;
  sepa_mandate_ref: string | null;
  sepa_mandate_date: string | null;
  /** The newest file not cancelled that already holds the item; all three null when none. */
  sepa_file_id: string | null;
  sepa_file_created_at: string | null;
  sepa_file_name: string | null;
}

/** A written direct-debit file as the register keeps it. */
export interface SepaFile {
  id: string;
  message_id: string;
  created_at: string;
  collection_date: string;
  /** The path the file was written to. */
  file_name: string;
  transaction_count: number;
  total_amount: number;
  creditor_iban: string;
  /** Set once the file was cancelled ("nicht bei der Bank eingereicht"). */
  cancelled_at: string | null;
}

export interface CollectionDateProposal {
  date: string;
  /** Why another date than the wanted one is proposed; null when the wanted one holds. */
  reason: string | null;
}

export const listSepaCandidates = (clubId: string) => call<SepaCandidate[]>("list_sepa_candidates", { clubId });
export const listSepaFiles = (clubId: string) => call<SepaFile[]>("list_sepa_files", { clubId });
/** Returns the number of fee items freed. */
export const cancelSepaFile = (clubId: string, id: string) => call<number>("cancel_sepa_file", { clubId, id });
export const proposeCollectionDate = (wanted: string) =>
  call<CollectionDateProposal>("propose_sepa_collection_date", { wanted });

export interface MandateAssignment {
  id: string;
  name: string;
  sepa_mandate_ref: string;
  sepa_mandate_date: string;
}

/** With dryRun: who would get a reference, nothing is written. */
export const assignMandateReferences = (clubId: string, memberIds: string[], signatureDate: string, dryRun: boolean) =>
  call<{ count: number; members: MandateAssignment[] }>("assign_mandate_references", {
    clubId,
    memberIds,
    signatureDate,
    dryRun,
  });
