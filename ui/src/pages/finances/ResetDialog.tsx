// "Zurücksetzen": asks before a paid, part-paid or waived item becomes open again, and takes an
// optional reason that goes into the item's note together with what was undone.
import { useState } from "react";
import { resetFeeStatus, type MemberFeeDetail } from "../../api/fees";
import { Field, FormDialog } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { useAction } from "../../hooks/useAction";

export function ResetDialog({
  fee,
  onClose,
  onDone,
}: {
  fee: MemberFeeDetail;
  onClose: () => void;
  onDone: (message: string) => void;
}) {
  const [reason, setReason] = useState("");
  const reset = useAction(resetFeeStatus, "save");

  const submit = async () => {
    const r = await reset.run(fee.id, reason.trim());
    if (r.ok) onDone(r.value.message);
  };

  return (
    <FormDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Beitrag zurücksetzen?"
      description={`Der Beitrag von ${fee.member_name} (${fee.category_name}) wird wieder offen; erfasste Zahlungen werden entfernt. Eine Notiz am Beitrag hält fest, was rückgängig gemacht wurde.`}
      error={reset.error}
      busy={reset.busy}
      submitLabel="Zurücksetzen"
      busyLabel="Wird zurückgesetzt..."
      onSubmit={() => void submit()}
    >
      <Field label="Grund (optional)">
        <Input value={reason} onChange={(e) => setReason(e.target.value)} placeholder="z.B. Zahlung falsch zugeordnet" />
      </Field>
    </FormDialog>
  );
}
