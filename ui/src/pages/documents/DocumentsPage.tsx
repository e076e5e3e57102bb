import { FileText, Upload } from "lucide-react";
import { useMemo, useState } from "react";
import { createDocument, deleteDocument, findSameDocument, getDocumentPath, listDocuments, type Document } from "../../api/documents";
import { Button } from "../../components/ui/button";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";
import { EmptyState } from "../../components/ui/empty-state";
import { SearchField } from "../../components/ui/search-field";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { messageBox, openFileDialog, openWithDefaultApp } from "../../lib/dialogs";
import { errorBoxText } from "../../lib/errors";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { DocumentCard } from "./DocumentCard";
import { categoryOptions, fileNameOf, filterDocuments } from "./documentFiles";
import { UploadDialog, type PendingUpload } from "./UploadDialog";

async function openDocument(id: string): Promise<void> {
  await openWithDefaultApp(await getDocumentPath(id));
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
  const [pending, setPending] = useState<PendingUpload | null>(null);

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
              <SearchField
                label="Dokumente suchen"
                placeholder="Dokumente suchen..."
                value={search}
                onChange={setSearch}
                className="w-full max-w-sm min-w-48"
              />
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
      <UploadDialog pending={pending} setPending={setPending} upload={upload} onSubmit={() => void finishUpload()} />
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
