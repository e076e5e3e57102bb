// The actions of the member list on many members at once. None acts on a pick in a list: each
// opens its dialog, which names the number of members and the change, and acts only on its
// button. Each hands back how to undo it, offered as "Rückgängig" in the notice that follows.
// The actions themselves are in bulkForms.tsx.
import { useState, type ReactNode } from "react";
import { Button } from "../../components/ui/button";
import { FormDialog } from "../../components/ui/form";
import { useAction } from "../../hooks/useAction";
import { explainError } from "../../lib/errors";
import { inform, notify } from "../../store/notices";
import { BULK_ACTIONS } from "./bulkForms";
import type { BulkAction, BulkContext, BulkPlan } from "./bulkTypes";
import { membersCount } from "./memberLogic";

export type { BulkContext } from "./bulkTypes";

/**
 * The bar above the list while members are selected: the count, one button per action and
 * "Auswahl aufheben". `onChanged` runs after a change and after its undo (reload the list).
 */
export function BulkToolbar({
  ctx,
  actions = BULK_ACTIONS,
  extra,
  onChanged,
  onClear,
}: {
  ctx: BulkContext;
  actions?: readonly BulkAction[];
  /** Actions with a dialog of their own (each asks before it changes anything). */
  extra?: ReactNode;
  onChanged: (cleared: boolean) => void | Promise<void>;
  onClear: () => void;
}) {
  // The action whose dialog shows; the dialog stays mounted and is closed through `visible`, so
  // that the modal layer lets go of the page as it closes.
  const [open, setOpen] = useState<BulkAction | null>(null);
  const [visible, setVisible] = useState(false);
  const [plan, setPlan] = useState<BulkPlan | null>(null);
  const act = useAction(async (p: BulkPlan) => p.run(), "save");

  const start = (a: BulkAction) => {
    setPlan(null);
    act.clearError();
    setOpen(a);
    setVisible(true);
  };

  const confirm = async () => {
    if (!plan) return;
    const r = await act.run(plan);
    if (!r.ok) return;
    setVisible(false);
    const outcome = r.value;
    await onChanged(true);
    inform(
      outcome.notice,
      outcome.undo
        ? {
            label: "Rückgängig",
            run: () =>
              void (async () => {
                try {
                  inform(await outcome.undo!());
                } catch (e) {
                  notify("Die Änderung wurde nicht rückgängig gemacht.", explainError(e, "save"));
                }
                await onChanged(false);
              })(),
          }
        : undefined,
    );
  };

  const shown = actions.filter((a) => !a.available || a.available(ctx));
  return (
    <div className="flex flex-wrap items-center gap-2 rounded-md border bg-muted/40 px-3 py-2" data-testid="bulk-bar">
      <span className="text-sm font-medium">{ctx.memberIds.length} ausgewählt</span>
      {shown.map((a) => (
        <Button key={a.id} variant="outline" size="sm" onClick={() => start(a)}>
          {a.label}
        </Button>
      ))}
      {extra}
      <Button variant="ghost" size="sm" onClick={onClear}>
        Auswahl aufheben
      </Button>
      {open && (
        <FormDialog
          open={visible}
          onOpenChange={setVisible}
          title={open.title}
          description={`Für ${membersCount(ctx.memberIds.length)}. Geändert wird erst mit der Schaltfläche unten.`}
          error={act.error}
          busy={act.busy}
          busyLabel="Wird geändert..."
          submitLabel={plan?.confirmLabel ?? "Ändern"}
          submitDisabled={!plan}
          onSubmit={() => void confirm()}
        >
          <open.Form ctx={ctx} onPlan={setPlan} />
          <p className="text-sm font-medium" role="status" data-testid="bulk-question">
            {plan ? plan.question : "Bitte eine Änderung wählen."}
          </p>
        </FormDialog>
      )}
    </div>
  );
}
