import { FileSignature } from "lucide-react";
import { useState } from "react";
import { assignMandateReferences } from "../../api/sepa";
import { Button } from "../../components/ui/button";
import { DateField, Field, FormDialog } from "../../components/ui/form";
import { InlineNotice } from "../../components/ui/notice";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { messageBox } from "../../lib/dialogs";
import { formatDate, todayIso } from "../../lib/format";

/**
 * "Mandatsreferenzen vergeben…" for the selected members: the button of the bulk bar and its
 * question. The question lists every member who will get a reference (those with an IBAN and none
 * yet; the program decides, so the list is what will be written) and asks for the date the paper
 * mandates were signed.
 */
export function MandateReferencesAction({ clubId, memberIds, onDone }: { clubId: string; memberIds: string[]; onDone: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button variant="outline" size="sm" onClick={() => setOpen(true)}>
        <FileSignature aria-hidden="true" /> Mandatsreferenzen vergeben…
      </Button>
      {open && (
        <MandateReferencesDialog
          clubId={clubId}
          memberIds={memberIds}
          onClose={() => setOpen(false)}
          onDone={() => {
            setOpen(false);
            onDone();
          }}
        />
      )}
    </>
  );
}

function MandateReferencesDialog({
  clubId,
  memberIds,
  onClose,
  onDone,
}: {
  clubId: string;
  memberIds: string[];
  onClose: () => void;
  onDone: () => void;
}) {
  const [date, setDate] = useState("");
  const preview = useLoad(`${clubId}:${memberIds.join(",")}`, () => assignMandateReferences(clubId, memberIds, "", true), "assign_mandate_references");
  const assign = useAction(() => assignMandateReferences(clubId, memberIds, date, false), "save");
  const members = preview.data?.members ?? [];
  const today = todayIso();

  const submit = async () => {
    const r = await assign.run();
    if (!r.ok) return;
    onDone();
    await messageBox(`Mandatsreferenzen vergeben: ${r.value.count} Mitglied${r.value.count === 1 ? "" : "er"}.`);
  };

  return (
    <FormDialog
      open
      onOpenChange={(o) => !o && onClose()}
      title="Mandatsreferenzen vergeben?"
      description={
        members.length === 0
          ? "Keines der ausgewählten Mitglieder hat eine IBAN ohne Mandatsreferenz."
          : `${members.length} der ${memberIds.length} ausgewählten Mitglieder haben eine IBAN, aber keine Mandatsreferenz. ` +
            `Sie erhalten die unten stehende Referenz und das Datum der Unterschrift, das Sie hier eingeben (z. B. das Datum ` +
            `der Papierformulare). Mitglieder mit Referenz oder ohne IBAN bleiben unverändert.`
      }
      error={assign.error}
      busy={assign.busy}
      submitLabel={`${members.length} Mandatsreferenz${members.length === 1 ? "" : "en"} vergeben`}
      busyLabel="Wird gespeichert..."
      submitDisabled={members.length === 0 || date === "" || date > today}
      onSubmit={() => void submit()}
      className="max-h-[85vh] max-w-xl"
    >
      {preview.error && <InlineNotice title="Die Auswahl konnte nicht geprüft werden." error={preview.error} />}
      {members.length > 0 && (
        <>
          <Field label="Datum der Unterschrift *" hint={date > today ? "Das Datum liegt in der Zukunft." : undefined} hintTone="warning">
            <DateField value={date} onChange={setDate} max={today} />
          </Field>
          <ul className="max-h-64 divide-y overflow-y-auto rounded-md border text-sm" data-testid="mandate-preview">
            {members.map((m) => (
              <li key={m.id} className="flex justify-between gap-4 px-3 py-1.5">
                <span>{m.name}</span>
                <span className="font-mono text-muted-foreground">
                  {m.sepa_mandate_ref}
                  {date && ` · ${formatDate(date)}`}
                </span>
              </li>
            ))}
          </ul>
        </>
      )}
    </FormDialog>
  );
}
