// The recorded fee runs with "Rückgängig": undo removes the run's items nobody has worked on yet
// and says how many it kept and why.
import { Undo2 } from "lucide-react";
import { deleteFeeRun, type FeeRun } from "../../api/fees";
import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { useAction } from "../../hooks/useAction";
import { useConfirm, type Question } from "../../hooks/useConfirm";
import { errorBoxText } from "../../lib/errors";
import { formatDateTime, formatEuro } from "../../lib/format";

export function undoQuestion(run: FeeRun): Question {
  return {
    title: `Beitragslauf ${run.year} vom ${formatDateTime(run.created_at)} rückgängig machen?`,
    description:
      `Von seinen ${run.remaining} Beiträgen werden die unbearbeiteten gelöscht; bezahlte, ` +
      `gemahnte oder erlassene bleiben erhalten.`,
    confirmLabel: "Rückgängig machen",
    variant: "destructive",
  };
}

export function FeeRunsCard({ runs, onChanged }: { runs: FeeRun[]; onChanged: () => Promise<void> }) {
  const undo = useAction(deleteFeeRun, "save");
  const question = useConfirm();
  const active = runs.filter((r) => r.remaining > 0);
  if (active.length === 0) return null;

  const undoRun = async (run: FeeRun) => {
    if (!(await question.ask(undoQuestion(run)))) return;
    const r = await undo.run(run.id);
    window.alert(r.ok ? r.value.message : errorBoxText("Fehler: ", r.error));
    await onChanged();
  };

  return (
    <Card className="flex flex-col gap-2 p-4" data-testid="fee-runs">
      <h3 className="font-medium">Beitragsläufe</h3>
      <ul className="flex flex-col gap-1 text-sm">
        {active.map((run) => (
          <li key={run.id} className="flex flex-wrap items-center justify-between gap-2">
            <span>
              {run.year}: {run.item_count} Beiträge, {formatEuro(run.total_amount)} – erstellt{" "}
              {formatDateTime(run.created_at)}
              {run.remaining !== run.item_count && ` (noch ${run.remaining} vorhanden)`}
            </span>
            <Button variant="ghost" size="sm" onClick={() => void undoRun(run)} disabled={undo.busy}>
              <Undo2 /> Rückgängig
            </Button>
          </li>
        ))}
      </ul>
      {question.dialog}
    </Card>
  );
}
