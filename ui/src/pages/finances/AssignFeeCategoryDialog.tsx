// "Beitragskategorie zuweisen…" for the selected members: a choice of category, "Nach Alter" or
// "beitragsfrei", and a confirmation that names how many members change and to what.
import { Tags } from "lucide-react";
import { useState } from "react";
import { listFeeCategories, setMemberFeeCategory } from "../../api/fees";
import { Button } from "../../components/ui/button";
import { Field, FormDialog } from "../../components/ui/form";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";

const BY_AGE = "__age__";
const EXEMPT = "__exempt__";

export function assignQuestion(count: number, label: string): string {
  return `${count} Mitglied(er) erhalten die Beitragskategorie „${label}“.`;
}

export function AssignFeeCategoryButton({
  clubId,
  memberIds,
  onDone,
}: {
  clubId: string;
  memberIds: string[];
  onDone: (message: string) => void;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button variant="outline" size="sm" onClick={() => setOpen(true)}>
        <Tags /> Beitragskategorie zuweisen…
      </Button>
      {open && (
        <AssignFeeCategoryDialog
          clubId={clubId}
          memberIds={memberIds}
          onClose={() => setOpen(false)}
          onDone={(message) => {
            setOpen(false);
            onDone(message);
          }}
        />
      )}
    </>
  );
}

function AssignFeeCategoryDialog({
  clubId,
  memberIds,
  onClose,
  onDone,
}: {
  clubId: string;
  memberIds: string[];
  onClose: () => void;
  onDone: (message: string) => void;
}) {
  const categories = useLoad(clubId, () => listFeeCategories(clubId), "list_fee_categories");
  const [choice, setChoice] = useState("");
  const save = useAction(setMemberFeeCategory, "save");
  const options = [
    ...(categories.data ?? []).map((c) => ({ value: c.id, label: c.name })),
    { value: BY_AGE, label: "Nach Alter" },
    { value: EXEMPT, label: "beitragsfrei" },
  ];
  const label = options.find((o) => o.value === choice)?.label ?? "";

  const submit = async () => {
    const r = await save.run(memberIds, choice === BY_AGE || choice === EXEMPT ? null : choice, choice === EXEMPT);
    if (r.ok) onDone(`Beitragskategorie für ${r.value} Mitglied(er) gesetzt: ${label}.`);
  };

  return (
    <FormDialog
      open
      onOpenChange={(o) => !o && onClose()}
      title="Beitragskategorie zuweisen"
      description={choice ? assignQuestion(memberIds.length, label) : `${memberIds.length} Mitglied(er) ausgewählt.`}
      error={save.error}
      busy={save.busy}
      submitLabel={`${memberIds.length} Mitglied(er) ändern`}
      busyLabel="Wird gespeichert..."
      submitDisabled={choice === ""}
      onSubmit={() => void submit()}
    >
      <Field label="Beitragskategorie">
        <Select value={choice} onChange={(e) => setChoice(e.target.value)}>
          <option value="">Wählen...</option>
          {options.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </Select>
      </Field>
    </FormDialog>
  );
}
