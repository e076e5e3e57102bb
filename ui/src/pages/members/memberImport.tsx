import { useState } from "react";
import { importMembersFile, previewMembersImport, type ImportMode, type ImportPreview } from "../../api/members";
import { openFileDialog } from "../../lib/dialogs";
import { errorBoxText, explainError } from "../../lib/errors";
import { isCancelled, withProgress } from "../../store/progress";
import { ImportPreviewDialog } from "./ImportPreviewDialog";
import { importReport } from "./memberLogic";
import { lastPathPart } from "../../lib/paths";

export const IMPORT_FILTERS = [
  { name: "Tabellen", extensions: ["csv", "xlsx", "xls", "ods"] },
  { name: "CSV", extensions: ["csv"] },
  { name: "Excel", extensions: ["xlsx", "xls"] },
  { name: "OpenDocument", extensions: ["ods"] },
];

export const showMessage = (text: string) => window.alert(text);

/** A file dialog that fails (for example in browser mode without a screen) says so. */
export async function chooseFile<T>(dialog: () => Promise<T>): Promise<T | null> {
  try {
    return await dialog();
  } catch (e) {
    showMessage(errorBoxText("Fehler: ", explainError(e, "openFile")));
    return null;
  }
}


/**
 * The member import: a file dialog, the preview of what each row would do, then the import the
 * user chose. The file is read twice, once for the preview and once for the import; nothing is
 * stored before that choice. `dialog` is the preview dialog to render.
 */
export function useMemberImport(clubId: string, onImported: () => Promise<void>) {
  const [importing, setImporting] = useState(false);
  const [pending, setPending] = useState<{ path: string; preview: ImportPreview } | null>(null);

  const runImport = async () => {
    const path = await chooseFile(() => openFileDialog({ filters: IMPORT_FILTERS }));
    if (!path) return;
    setImporting(true);
    try {
      setPending({ path, preview: await previewMembersImport(clubId, path) });
    } catch (e) {
      showMessage(errorBoxText("Import fehlgeschlagen: ", explainError(e, "import")));
      setImporting(false);
    }
  };

  const finish = async (mode: ImportMode | null, confirmedRows: number[] = []) => {
    const chosen = pending;
    setPending(null);
    if (!chosen || !mode) {
      setImporting(false);
      return;
    }
    try {
      const result = await withProgress((taskId) => importMembersFile(clubId, chosen.path, mode, confirmedRows, taskId));
      await onImported();
      showMessage(importReport(result));
    } catch (e) {
      const explained = explainError(e, "import");
      showMessage(
        isCancelled(e) ? "Der Import wurde abgebrochen. Es wurde nichts geändert." : errorBoxText("Import fehlgeschlagen: ", explained),
      );
    } finally {
      setImporting(false);
    }
  };

  const dialog = (
    <ImportPreviewDialog
      preview={pending?.preview ?? null}
      fileName={pending ? lastPathPart(pending.path) : ""}
      onChoose={(mode, confirmedRows) => void finish(mode, confirmedRows)}
      onCancel={() => void finish(null)}
    />
  );
  return { importing, runImport, dialog };
}
