import { UserX } from "lucide-react";
import { useState } from "react";
import { anonymizeMembers, type MemberDueForErasure } from "../../api/members";
import { Button } from "../../components/ui/button";
import { errorBoxText, explainError } from "../../lib/errors";
import { isCancelled, withProgress } from "../../store/progress";
import { ErasureDialog } from "./ErasureDialog";
import { showMessage } from "./memberImport";
import { bulkErasureQuestion, erasureDueText } from "./memberLogic";

/** The note above the member list when exited members' data is due for erasure, with the
 * question before erasing it. `onErased` runs after the erasure (reload list and note). */
export function ErasureDueNotice({ due, onErased }: { due: readonly MemberDueForErasure[]; onErased: () => Promise<void> }) {
  const [asking, setAsking] = useState(false);
  if (due.length === 0) return null;

  const erase = async () => {
    const ids = due.map((m) => m.id);
    try {
      showMessage(await withProgress((taskId) => anonymizeMembers(ids, taskId)));
    } catch (e) {
      showMessage(isCancelled(e) ? "Das Löschen wurde abgebrochen. Es wurde nichts geändert." : errorBoxText("Fehler: ", explainError(e, "save")));
    }
    await onErased();
  };

  const notes = due.filter((m) => m.exit_date_note);
  return (
    <div
      className="flex flex-wrap items-center gap-x-3 gap-y-2 rounded-md border border-amber-500/40 bg-amber-500/5 px-3 py-2 text-sm"
      data-testid="erasure-due"
    >
      <UserX className="h-4 w-4 shrink-0 text-amber-700 dark:text-amber-400" aria-hidden="true" />
      <span className="min-w-0 flex-1">{erasureDueText(due.length)}</span>
      <Button variant="outline" size="sm" onClick={() => setAsking(true)}>
        Daten löschen…
      </Button>
      {notes.length > 0 && (
        <ul className="basis-full list-disc pl-7 text-xs text-muted-foreground" data-testid="erasure-date-notes">
          {notes.map((m) => (
            <li key={m.id}>{`${m.first_name} ${m.last_name}: ${m.exit_date_note}`}</li>
          ))}
        </ul>
      )}
      <ErasureDialog
        open={asking}
        onOpenChange={setAsking}
        title="Personenbezogene Daten ausgetretener Mitglieder löschen?"
        description={bulkErasureQuestion(due)}
        onConfirm={() => void erase()}
      />
    </div>
  );
}
