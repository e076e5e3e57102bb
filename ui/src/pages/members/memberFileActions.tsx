import { Download, FileDown, Plus, Upload } from "lucide-react";
import { useState } from "react";
import { exportMembersFile } from "../../api/members";
import { exportMemberListPdf } from "../../api/reports";
import { Button } from "../../components/ui/button";
import { saveFileDialog } from "../../lib/dialogs";
import { errorBoxText, explainError } from "../../lib/errors";
import { isCancelled, withProgress } from "../../store/progress";
import { ExportScopeDialog } from "./ExportScopeDialog";
import { chooseFile, showMessage } from "./memberImport";
import type { MemberList } from "./useMemberList";

const EXPORT_FORMATS = [
  { label: "Excel (.xlsx)", filter: { name: "Excel", extensions: ["xlsx"] }, file: "mitglieder.xlsx" },
  { label: "CSV (.csv)", filter: { name: "CSV", extensions: ["csv"] }, file: "mitglieder.csv" },
  { label: "OpenDocument (.ods)", filter: { name: "OpenDocument", extensions: ["ods"] }, file: "mitglieder.ods" },
];
type ExportFormat = (typeof EXPORT_FORMATS)[number];

async function runExport(clubId: string, format: ExportFormat, ids: string[] | undefined) {
  const path = await chooseFile(() => saveFileDialog({ filters: [format.filter], defaultPath: format.file }));
  if (!path) return;
  try {
    await exportMembersFile(clubId, path, ids);
    showMessage("Export erfolgreich!");
  } catch (e) {
    showMessage(errorBoxText("Export fehlgeschlagen: ", explainError(e, "export")));
  }
}

async function runPdf(clubId: string, ids: string[] | undefined) {
  const path = await chooseFile(() =>
    saveFileDialog({ filters: [{ name: "PDF", extensions: ["pdf"] }], defaultPath: "mitgliederliste.pdf" }),
  );
  if (!path) return;
  try {
    await withProgress((taskId) => exportMemberListPdf(clubId, path, ids, taskId));
    showMessage("PDF-Mitgliederliste wurde erstellt!");
  } catch (e) {
    showMessage(isCancelled(e) ? "Die Mitgliederliste wurde nicht erstellt (abgebrochen)." : errorBoxText("Fehler: ", explainError(e, "export")));
  }
}

/** The buttons above the member list: import, export, the printed list and a new member. An
 * export asks first whether it takes the list as shown (every page of it) or the whole club. */
export function MemberFileActions({
  clubId,
  list,
  importing,
  onImport,
  onNew,
}: {
  clubId: string;
  list: MemberList;
  importing: boolean;
  onImport: () => void;
  onNew: () => void;
}) {
  const [scopeFor, setScopeFor] = useState<{ label: string; run: (ids: string[] | undefined) => Promise<void> } | null>(null);
  const choose = async (shownOnly: boolean) => {
    const job = scopeFor;
    setScopeFor(null);
    if (!job) return;
    let ids: string[] | undefined;
    if (shownOnly) {
      try {
        ids = await list.matchingIds();
      } catch (e) {
        showMessage(errorBoxText("Fehler: ", explainError(e, "load")));
        return;
      }
    }
    await job.run(ids);
  };
  return (
    <>
      <Button variant="outline" size="sm" disabled={importing} onClick={onImport} aria-label="Importieren" title="Importieren">
        <Upload aria-hidden="true" />
        <span className="hidden lg:inline">Importieren</span>
      </Button>
      <ExportMenu onChoose={(f) => setScopeFor({ label: f.label, run: (ids) => runExport(clubId, f, ids) })} />
      <Button
        variant="outline"
        size="sm"
        onClick={() => setScopeFor({ label: "PDF-Mitgliederliste", run: (ids) => runPdf(clubId, ids) })}
        aria-label="PDF Export"
        title="PDF Export"
      >
        <FileDown aria-hidden="true" />
        <span className="hidden lg:inline">PDF Export</span>
      </Button>
      <Button size="sm" onClick={onNew}>
        <Plus aria-hidden="true" />
        Neues Mitglied
      </Button>
      <ExportScopeDialog
        what={scopeFor?.label ?? ""}
        open={scopeFor !== null}
        shown={list.total}
        total={list.clubTotal}
        filtered={list.filtered}
        onOpenChange={(o) => !o && setScopeFor(null)}
        onChoose={(shownOnly) => void choose(shownOnly)}
      />
    </>
  );
}

/** "Exportieren" opens its menu when pointed at (and on click, for keyboard and touch). */
function ExportMenu({ onChoose }: { onChoose: (format: ExportFormat) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <div
      className="relative"
      onMouseEnter={() => setOpen(true)}
      onMouseLeave={() => setOpen(false)}
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setOpen(false);
      }}
    >
      <Button
        variant="outline"
        size="sm"
        aria-label="Exportieren"
        title="Exportieren"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <Download aria-hidden="true" />
        <span className="hidden lg:inline">Exportieren</span>
      </Button>
      {open && (
        <div role="menu" className="absolute right-0 top-full z-20 min-w-[12rem] pt-1">
          <div className="rounded-md border bg-popover p-1 shadow-md">
            {EXPORT_FORMATS.map((f) => (
              <button
                key={f.file}
                type="button"
                role="menuitem"
                className="block w-full rounded px-3 py-2 text-left text-sm hover:bg-accent focus:bg-accent focus:outline-none"
                onClick={() => {
                  setOpen(false);
                  onChoose(f);
                }}
              >
                {f.label}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
