import { ExternalLink, File, FileArchive, FileImage, FileSpreadsheet, FileText, Trash2, type LucideIcon } from "lucide-react";
import type { Document } from "../../api/documents";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { formatDateTime } from "../../lib/format";
import { fileKind, fileSizeText, type FileKind } from "./documentFiles";

const KIND_ICONS: Record<FileKind, LucideIcon> = {
  image: FileImage,
  spreadsheet: FileSpreadsheet,
  archive: FileArchive,
  text: FileText,
  file: File,
};

export function DocumentCard({ doc, onOpen, onDelete }: { doc: Document; onOpen: () => void; onDelete: () => void }) {
  const Icon = KIND_ICONS[fileKind(doc.file_name)];
  const size = fileSizeText(doc.file_size);
  return (
    <Card className="flex min-w-0 gap-3 p-4" data-testid="document-card">
      <Icon className="h-8 w-8 shrink-0 text-muted-foreground" aria-hidden="true" />
      <div className="min-w-0 flex-1">
        <p className="truncate font-medium" title={doc.title}>
          {doc.title}
        </p>
        <p className="truncate text-xs text-muted-foreground" title={doc.file_name}>
          {doc.file_name}
          {size && <span data-testid="document-size">{` · ${size}`}</span>}
        </p>
        <div className="mt-2 flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
          {doc.category && <Badge variant="outline">{doc.category}</Badge>}
          <span>{formatDateTime(doc.created_at)}</span>
        </div>
      </div>
      {/* Beside the text, never over it: the title keeps its whole width up to the buttons. */}
      <div className="flex shrink-0 items-start gap-1">
        <Button variant="outline" size="sm" onClick={onOpen} aria-label={`${doc.title} öffnen`}>
          <ExternalLink aria-hidden="true" />
          <span className="hidden lg:inline">Öffnen</span>
        </Button>
        <Button
          variant="ghost"
          size="icon"
          className="h-9 w-9 text-destructive hover:text-destructive"
          aria-label="Löschen"
          onClick={onDelete}
        >
          <Trash2 aria-hidden="true" />
        </Button>
      </div>
    </Card>
  );
}
