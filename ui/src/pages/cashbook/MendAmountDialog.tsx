// "Betrag korrigieren": the right amount for an entry whose stored amount is no amount.
import { useState } from "react";
import { updateCashbookEntry, type CashbookEntry } from "../../api/cashbook";
import { AmountField, Field, FormDialog } from "../../components/ui/form";
import { useAction } from "../../hooks/useAction";
import { eurosToCents, formatDate } from "../../lib/format";

export function MendAmountDialog({ entry, onClose, onDone }: { entry: CashbookEntry; onClose: () => void; onDone: () => Promise<void> }) {
  const mend = useAction((id: string, cents: number) => updateCashbookEntry(id, { amount: cents }), "save");
  const [amount, setAmount] = useState("");
  const [check, setCheck] = useState<string | null>(null);

  const submit = async () => {
    const cents = eurosToCents(amount);
    if (cents === null || cents <= 0) {
      setCheck("Bitte einen Betrag über 0,00 € wie 120,50 eingeben.");
      return;
    }
    setCheck(null);
    const r = await mend.run(entry.id, cents);
    if (!r.ok) return;
    onClose();
    await onDone();
  };

  return (
    <FormDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Betrag korrigieren"
      error={check ?? mend.error}
      busy={mend.busy}
      submitLabel="Speichern"
      busyLabel="Wird gespeichert..."
      submitDisabled={amount.trim() === "" || mend.busy}
      onSubmit={() => void submit()}
    >
      <div className="flex flex-col gap-4">
        <p className="text-sm">
          Buchung Nr. {entry.entry_number} vom {formatDate(entry.date)}: „{entry.description}“. Gespeichert ist „{entry.stored_amount ?? ""}“, kein gültiger Betrag.
        </p>
        <Field label="Richtiger Betrag (EUR) *">
          <AmountField value={amount} onChange={setAmount} placeholder="120.00" />
        </Field>
      </div>
    </FormDialog>
  );
}
