import { useState } from "react";
import type { ImportMode, ImportPreview, ImportPreviewRow } from "../../api/members";
import { Button } from "../../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { previewSections } from "./memberLogic";

/**
 * What an import would do, before it does it: how many rows are new, name a stored member (and
 * of those, how many would change it) or fail, the first rows of each, and the choice between
 * creating only the new members and also updating the stored ones.
 */
export function ImportPreviewDialog({
  preview,
  fileName,
  onChoose,
  onCancel,
}: {
  preview: ImportPreview | null;
  fileName: string;
  onChoose: (mode: Extract<ImportMode, "new" | "update">, confirmedRows: number[]) => void;
  onCancel: () => void;
}) {
  // Rows of erased members the user confirmed as new people; a new preview starts with none.
  const [confirmed, setConfirmed] = useState<{ preview: ImportPreview | null; rows: number[] }>({ preview: null, rows: [] });
  const confirmedRows = confirmed.preview === preview ? confirmed.rows : [];
  const toggle = (row: number, on: boolean) =>
    setConfirmed({ preview, rows: on ? [...confirmedRows, row] : confirmedRows.filter((r) => r !== row) });
  const heldBack = preview ? preview.rows.filter((r) => r.held_back) : [];
  const counts = preview
    ? [
        { label: "Neu", value: preview.new, id: "new" },
        { label: "Bereits vorhanden", value: preview.matching, id: "matching" },
        { label: "davon geändert", value: preview.changed, id: "changed" },
        { label: "Fehlerhaft", value: preview.failing, id: "failing" },
      ]
    : [];
  return (
    <Dialog open={preview !== null} onOpenChange={(open) => !open && onCancel()}>
      <DialogContent className="max-h-[85vh] max-w-3xl overflow-y-auto">
        <DialogHeader>
          <DialogTitle>Import prüfen</DialogTitle>
          <DialogDescription>
            {fileName}: So würde die Datei eingelesen. Noch wurde nichts gespeichert.
          </DialogDescription>
        </DialogHeader>
        <dl className="grid grid-cols-2 gap-2 sm:grid-cols-4" data-testid="import-counts">
          {counts.map((c) => (
            <div key={c.id} className="rounded-md border px-3 py-2" data-testid={`import-count-${c.id}`}>
              <dt className="text-xs text-muted-foreground">{c.label}</dt>
              <dd className="text-lg font-semibold tabular-nums">{c.value}</dd>
            </div>
          ))}
        </dl>
        {preview &&
          previewSections(preview).map((section) => (
            <section key={section.id} data-testid={`import-section-${section.id}`} className="flex flex-col gap-1">
              <h3 className="text-sm font-medium">
                {section.title} ({section.total})
              </h3>
              <ul className="flex flex-col divide-y rounded-md border text-sm">
                {section.rows.map((r) => (
                  <PreviewRow key={r.row} row={r} />
                ))}
              </ul>
              {section.total > section.rows.length && (
                <p className="text-xs text-muted-foreground">… und {section.total - section.rows.length} weitere</p>
              )}
            </section>
          ))}
        {heldBack.length > 0 && (
          <section data-testid="import-section-held-back" className="flex flex-col gap-1">
            <h3 className="text-sm font-medium">Gehören zu gelöschten Mitgliedern ({heldBack.length})</h3>
            <p className="text-xs text-muted-foreground">
              Diese Zeilen passen zu Personen, deren Daten gelöscht wurden. Sie werden nur übernommen, wenn Sie bestätigen,
              dass es sich um eine neue Person handelt.
            </p>
            <ul className="flex flex-col divide-y rounded-md border text-sm">
              {heldBack.map((r) => (
                <li key={r.row} className="px-3 py-1.5">
                  <label className="flex items-center gap-2">
                    <input
                      type="checkbox"
                      checked={confirmedRows.includes(r.row)}
                      onChange={(e) => toggle(r.row, e.target.checked)}
                    />
                    <span>
                      Zeile {r.row} · {[r.first_name, r.last_name].filter(Boolean).join(" ")}: als neue Person übernehmen
                    </span>
                  </label>
                </li>
              ))}
            </ul>
          </section>
        )}
        <DialogFooter className="flex-wrap gap-2">
          <Button variant="outline" onClick={onCancel}>
            Abbrechen
          </Button>
          <Button variant="outline" onClick={() => onChoose("new", confirmedRows)}>
            Nur neue anlegen
          </Button>
          <Button onClick={() => onChoose("update", confirmedRows)}>Neue anlegen und bestehende aktualisieren</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

function PreviewRow({ row }: { row: ImportPreviewRow }) {
  const name = [row.first_name, row.last_name].filter(Boolean).join(" ");
  return (
    <li className="flex flex-col gap-0.5 px-3 py-1.5">
      <span>
        <span className="text-muted-foreground">Zeile {row.row}</span>
        {name && <span className="font-medium"> · {name}</span>}
        {row.kind !== "error" && <span className="text-muted-foreground"> · {row.text}</span>}
      </span>
      {row.kind === "error" && <span className="text-destructive">{row.text}</span>}
      {row.changes.map((c) => (
        <span key={c.field} className="text-xs">
          {c.label}: <span className="text-muted-foreground line-through">{c.old || "–"}</span> → {c.new}
        </span>
      ))}
    </li>
  );
}
