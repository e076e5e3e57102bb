// The fee categories as cards, with their new/edit dialog and the retiring of a category.
import { Pencil, Trash2 } from "lucide-react";
import { useState } from "react";
import { createFeeCategory, deleteFeeCategory, updateFeeCategory, type FeeCategory } from "../../api/fees";
import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { useAction } from "../../hooks/useAction";
import { useConfirm } from "../../hooks/useConfirm";
import { formatEuro } from "../../lib/format";
import { notify } from "../../store/notices";
import { CategoryDialog, type CategoryValues } from "./CategoryDialog";
import { ageRangeText, intervalLabel } from "./feeLogic";

export function FeeCategoriesSection({
  clubId,
  categories,
  creating,
  onCreatingChange,
  onChanged,
}: {
  clubId: string;
  categories: readonly FeeCategory[];
  /** The "Neue Kategorie" dialog is open (its button sits in the page header). */
  creating: boolean;
  onCreatingChange: (open: boolean) => void;
  onChanged: () => Promise<void>;
}) {
  const [editing, setEditing] = useState<FeeCategory | null>(null);
  const create = useAction(createFeeCategory, "save");
  const edit = useAction(updateFeeCategory, "save");
  const retire = useAction(deleteFeeCategory, "deleteFeeCategory");
  const question = useConfirm();

  const saveNew = async (values: CategoryValues) => {
    const r = await create.run({ club_id: clubId, ...values });
    if (r.ok) await onChanged();
    return r.ok;
  };
  const saveEdit = async (values: CategoryValues) => {
    const r = await edit.run(editing!.id, values);
    if (r.ok) await onChanged();
    return r.ok;
  };
  const retireCategory = async (c: FeeCategory) => {
    const asked = {
      title: "Kategorie deaktivieren?",
      description: `Die Kategorie „${c.name}“ wird deaktiviert und für neue Beiträge nicht mehr angeboten. Bestehende Beiträge bleiben erhalten.`,
      confirmLabel: "Deaktivieren",
      variant: "destructive" as const,
    };
    if (!(await question.ask(asked))) return;
    const r = await retire.run(c.id);
    if (!r.ok) notify(`Die Kategorie „${c.name}“ konnte nicht deaktiviert werden.`, r.error);
    await onChanged();
  };

  return (
    <section className="flex flex-col gap-3" aria-labelledby="categories-heading">
      <h2 id="categories-heading" className="text-lg font-semibold">
        Beitragskategorien
      </h2>
      <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
        {categories.map((c) => (
          <Card key={c.id} className="flex flex-col gap-3 p-4" data-testid="fee-category">
            <div className="flex items-start justify-between gap-3">
              <div className="min-w-0">
                <p className="break-words font-medium">{c.name}</p>
                <p className="text-sm text-muted-foreground">
                  {intervalLabel(c.interval)}
                  {ageRangeText(c.age_from, c.age_to)}
                </p>
              </div>
              <p className="shrink-0 text-xl font-bold tabular-nums">{formatEuro(c.amount)}</p>
            </div>
            <div className="flex justify-end gap-1">
              <Button
                variant="ghost"
                size="sm"
                onClick={() => {
                  edit.clearError();
                  setEditing(c);
                }}
                aria-label={`${c.name} bearbeiten`}
              >
                <Pencil /> Bearbeiten
              </Button>
              <Button
                variant="ghost"
                size="sm"
                className="text-destructive hover:text-destructive"
                onClick={() => void retireCategory(c)}
                aria-label={`${c.name} löschen`}
              >
                <Trash2 /> Löschen
              </Button>
            </div>
          </Card>
        ))}
      </div>
      {creating && (
        <CategoryDialog
          category={null}
          error={create.error}
          busy={create.busy}
          save={saveNew}
          onClose={() => {
            create.clearError();
            onCreatingChange(false);
          }}
        />
      )}
      {editing && <CategoryDialog key={editing.id} category={editing} error={edit.error} busy={edit.busy} save={saveEdit} onClose={() => setEditing(null)} />}
      {question.dialog}
    </section>
  );
}
