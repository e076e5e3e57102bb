import { lastPathPart } from "../../lib/paths";
import { matchesSearch } from "../../lib/table";
// What the document screen derives from stored documents: the icon kind by extension, the size
// text, the name of a chosen file, the category list and the search.

export const DOCUMENT_CATEGORIES = ["Protokolle", "Verträge", "Formulare", "Fotos", "Rechnungen", "Sonstiges"] as const;

export type FileKind = "image" | "spreadsheet" | "archive" | "text" | "file";

const KINDS: ReadonlyArray<[FileKind, ReadonlyArray<string>]> = [
  ["image", ["jpg", "jpeg", "png", "gif", "bmp", "svg", "webp"]],
  ["spreadsheet", ["xls", "xlsx", "csv"]],
  ["archive", ["zip", "rar", "7z", "tar", "gz"]],
  ["text", ["pdf", "doc", "docx", "txt", "odt"]],
];

/** The kind of a file by the text after the last "." of its name, in any case. */
export function fileKind(fileName: string): FileKind {
  const dot = fileName.lastIndexOf(".");
  if (dot < 0) return "file";
  const ext = fileName.slice(dot + 1).toLowerCase();
  for (const [kind, exts] of KINDS) if (exts.includes(ext)) return kind;
  return "file";
}

/** "512 B", "1.5 KB", "2.0 MB"; null when the size is unknown (0), so the card shows none. */
export function fileSizeText(bytes: number): string | null {
  if (!(bytes > 0)) return null;
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** The file name of a chosen path, after the last "/" or "\"; "unknown" when there is none. */
export function fileNameOf(path: string): string {
  return lastPathPart(path) || "unknown";
}

/** The fixed categories, then every other category of the loaded documents once, as first seen. */
export function categoryOptions(documents: ReadonlyArray<{ category: string | null }>): string[] {
  const out: string[] = [...DOCUMENT_CATEGORIES];
  for (const d of documents) {
    if (d.category && !out.includes(d.category)) out.push(d.category);
  }
  return out;
}

/** Documents whose title or file name contains the search text (any case) and, when a category is chosen, in it. */
export function filterDocuments<T extends { title: string; file_name: string; category: string | null }>(
  documents: ReadonlyArray<T>,
  search: string,
  category: string,
): T[] {
  return documents.filter((d) => matchesSearch([d.title, d.file_name], search) && (category === "" || d.category === category));
}
