import { ExternalLink, File, FileArchive, FileImage, FileSpreadsheet, FileText, Search, Trash2, Upload, type LucideIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { createDocument, deleteDocument, findSameDocument, getDocumentPath, listDocuments, type Document } from "../../api/documents";
import { Field, FormDialog } from "../../components/ui/form";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";
import { EmptyState } from "../../components/ui/empty-state";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { messageBox, openFileDialog, openWithDefaultApp } from "../../lib/dialogs";
import { errorBoxText } from "../../lib/errors";
import { formatDateTime } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { DOCUMENT_CATEGORIES, categoryOptions, fileKind, fileNameOf, fileSizeText, filterDocuments, type FileKind } from "./documentFiles";

const KIND_ICONS: Record<FileKind, LucideIcon> = {
  image: FileImage,
  spreadsheet: FileSpreadsheet,
  archive: FileArchive,
  text: FileText,
  file: File,
};

async function openDocument(id: string): Promise<void> {
  await openWithDefaultApp(await getDocumentPath(id));
}

function DocumentCard({ doc, onOpen, onDelete }: { doc: Document; onOpen: () => void; onDelete: () => void }) {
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

export default function DocumentsPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  const documents = useLoad(clubId, () => listDocuments(clubId!), "list_documents");
  const upload = useAction(createDocument, "save");
  const open = useAction(openDocument, "openFile");
  const remove = useAction(deleteDocument, "deleteDocument");
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState("");
  const [toDelete, setToDelete] = useState<Document | null>(null);

  const all = useMemo(() => documents.data ?? [], [documents.data]);
  const categories = useMemo(() => categoryOptions(all), [all]);
  const shown = useMemo(() => filterDocuments(all, search, category), [all, search, category]);

  // The chosen file waits in the dialog for its title and category.
  const [pending, setPending] = useState<{ path: string; name: string; title: string; category: string; same: Document | null } | null>(
    null,
  );

  const startUpload = async () => {
    if (!clubId) return;
    const path = await openFileDialog({ filters: [{ name: "Alle Dateien", extensions: ["*"] }] });
    if (!path) return;
    const name = fileNameOf(path);
    // A file stored already is named before a second copy is made; a failed check hides nothing.
    const same = await findSameDocument(clubId, path).catch(() => null);
    upload.clearError();
    setPending({ path, name, title: name, category: "Sonstiges", same });
  };

  const finishUpload = async () => {
    if (!clubId || !pending) return;
    // The size 0 asks the program to measure the stored copy.
    const result = await upload.run(
      { club_id: clubId, title: pending.title.trim() || pending.name, file_name: pending.name, file_size: 0, category: pending.category },
      pending.path,
    );
    if (!result.ok) return;
    setPending(null);
    await documents.reload();
  };

  const openOne = async (doc: Document) => {
    const result = await open.run(doc.id);
    if (!result.ok) await messageBox(errorBoxText("Datei konnte nicht geöffnet werden: ", result.error));
  };

  const deleteOne = async (doc: Document) => {
    const result = await remove.run(doc.id);
    if (result.ok) await documents.reload();
    else await messageBox(errorBoxText("Löschen fehlgeschlagen: ", result.error));
  };

  const uploadButton = (label: string) => (
    <Button onClick={() => void startUpload()} disabled={upload.busy}>
      <Upload aria-hidden="true" />
      {label}
    </Button>
  );

  return (
    <>
      <PageHeader title={title} actions={uploadButton("Hochladen")} />
      <div className="flex flex-col gap-4 p-6">
        {documents.error && <InlineNotice title="Die Dokumente konnten nicht geladen werden." error={documents.error} />}
        {all.length === 0 ? (
          documents.loading ? null : (
            <EmptyState
              icon={FileText}
              title="Keine Dokumente"
              description="Laden Sie Vereinsdokumente wie Protokolle, Verträge oder Fotos hoch."
              action={uploadButton("Dokument hochladen")}
            />
          )
        ) : (
          <>
            <div className="flex flex-wrap items-center gap-3">
              <div className="relative w-full max-w-sm min-w-48 flex-1">
                <Search
                  className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground"
                  aria-hidden="true"
                />
                <Input
                  type="search"
                  value={search}
                  onChange={(e) => setSearch(e.target.value)}
                  placeholder="Dokumente suchen..."
                  aria-label="Dokumente suchen"
                  className="pl-9"
                />
              </div>
              <Select
                value={category}
                onChange={(e) => setCategory(e.target.value)}
                aria-label="Kategorie"
                className="w-auto min-w-48"
                options={[{ value: "", label: "Alle Kategorien" }, ...categories.map((c) => ({ value: c, label: c }))]}
              />
            </div>
            {shown.length === 0 ? (
              <p className="py-12 text-center text-sm text-muted-foreground">Keine Dokumente gefunden.</p>
            ) : (
              <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
                {shown.map((d) => (
                  <DocumentCard key={d.id} doc={d} onOpen={() => void openOne(d)} onDelete={() => setToDelete(d)} />
                ))}
              </div>
            )}
          </>
        )}
      </div>
      <FormDialog
        open={pending !== null}
        onOpenChange={(o) => {
          if (!o) setPending(null);
        }}
        title="Dokument hochladen"
        error={upload.error}
        busy={upload.busy}
        submitLabel={pending?.same ? "Trotzdem hochladen" : "Hochladen"}
        busyLabel="Wird hochgeladen..."
        submitDisabled={!pending}
        onSubmit={() => void finishUpload()}
      >
        {pending?.same && (
          <p role="alert" data-testid="duplicate-warning" className="rounded-md border border-yellow-300 bg-yellow-50 p-3 text-sm text-yellow-900 dark:border-yellow-700/60 dark:bg-yellow-950/40 dark:text-yellow-200">
            {`Diese Datei ist bereits als „${pending.same.title}“ abgelegt (${formatDateTime(pending.same.created_at)}). Soll sie trotzdem ein zweites Mal abgelegt werden?`}
          </p>
        )}
        <p className="truncate text-sm text-muted-foreground" title={pending?.name}>{`Datei: ${pending?.name ?? ""}`}</p>
        <Field label="Titel">
          <Input value={pending?.title ?? ""} onChange={(e) => setPending((p) => (p ? { ...p, title: e.target.value } : p))} autoFocus />
        </Field>
        <Field label="Kategorie">
          <Select
            value={pending?.category ?? "Sonstiges"}
            onChange={(e) => setPending((p) => (p ? { ...p, category: e.target.value } : p))}
            options={DOCUMENT_CATEGORIES.map((c) => ({ value: c, label: c }))}
          />
        </Field>
      </FormDialog>
      <ConfirmDialog
        open={toDelete !== null}
        onOpenChange={(o) => {
          if (!o) setToDelete(null);
        }}
        title="Dokument löschen"
        description={`Möchten Sie "${toDelete?.title ?? ""}" wirklich löschen? Diese Aktion kann nicht rückgängig gemacht werden.`}
        confirmLabel="Löschen"
        variant="destructive"
        onConfirm={() => (toDelete ? deleteOne(toDelete) : undefined)}
      />
    </>
  );
}
