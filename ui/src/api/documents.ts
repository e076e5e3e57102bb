import { call, callList } from "./client";

export interface Document {
  id: string;
  club_id: string;
  title: string;
  description: string | null;
  file_path: string;
  file_name: string;
  file_size: number;
  mime_type: string | null;
  category: string | null;
  tags: string | null;
  visibility: string;
  uploaded_by: string | null;
  created_at: string;
  updated_at: string;
}

export interface CreateDocumentDto {
  club_id: string;
  title: string;
  file_name: string;
  file_size: number;
  description?: string;
  mime_type?: string;
  category?: string;
  tags?: string;
  visibility?: string;
  uploaded_by?: string;
}

/** Copies the file at `sourcePath` into the program's document folder and records it. */
export const createDocument = (doc: CreateDocumentDto, sourcePath: string) =>
  call<Document>("create_document", { doc, sourcePath });
export const listDocuments = (clubId: string) => callList<Document>("list_documents", { clubId });
export const deleteDocument = (documentId: string) => call<null>("delete_document", { documentId });
/** The stored copy's full path. */
export const getDocumentPath = (documentId: string) => call<string>("get_document_path", { documentId });
/** The club's stored document with exactly the content of `sourcePath`, or null. */
export const findSameDocument = (clubId: string, sourcePath: string) =>
  call<Document | null>("find_same_document", { clubId, sourcePath });
