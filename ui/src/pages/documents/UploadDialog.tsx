import type { Dispatch, SetStateAction } from "react";
import type { Document } from "../../api/documents";
import { Field, FormDialog } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { Select } from "../../components/ui/select";
import type { ExplainedError } from "../../lib/errors";
import { formatDateTime } from "../../lib/format";
import { DOCUMENT_CATEGORIES } from "./documentFiles";

/** A chosen file waiting in the dialog for its title and category; `same` is a stored copy of it. */
export interface PendingUpload {
  path: string;
  name: string;
  title: string;
  category: string;
  same: Document | null;
}

interface Props {
  pending: PendingUpload | null;
  setPending: Dispatch<SetStateAction<PendingUpload | null>>;
  upload: { error: ExplainedError | null; busy: boolean };
  onSubmit: () => void;
}

export function UploadDialog({ pending, setPending, upload, onSubmit }: Props) {
  return (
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
      onSubmit={onSubmit}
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
  );
}
