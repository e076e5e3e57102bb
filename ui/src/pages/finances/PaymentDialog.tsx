// "Bezahlt" for one item: the day the money came, the amount (a smaller one is a part payment
// and leaves the rest open), the method, and optionally the matching cash-book income.
import { useState } from "react";
import { recordPaymentAsMade, type MemberFeeDetail } from "../../api/fees";
import { AmountField, CheckboxField, DateField, Field, FormDialog } from "../../components/ui/form";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { eurosToCents, formatEuro, todayIso } from "../../lib/format";
import { PAYMENT_METHODS, centsToEuroInput, openAmount } from "./feeLogic";

export function PaymentDialog({
  fee,
  onClose,
  onDone,
}: {
  fee: MemberFeeDetail;
  onClose: () => void;
  onDone: () => void;
}) {
  // Mounted afresh for every item (the caller keys it), so the defaults are the item's own.
  const [date, setDate] = useState(todayIso());
  const [amount, setAmount] = useState(() => centsToEuroInput(openAmount(fee)));
  const [method, setMethod] = useState("transfer");
  const [book, setBook] = useState(false);
  const [check, setCheck] = useState<string | null>(null);
  const pay = useAction(recordPaymentAsMade, "save");

  const owed = openAmount(fee);
  const cents = eurosToCents(amount);
  const rest = cents !== null && cents < owed ? owed - cents : 0;

  const submit = async () => {
    if (cents === null || cents <= 0) {
      setCheck("Bitte einen Betrag über 0,00 € eingeben.");
      return;
    }
    if (!date) {
      setCheck("Bitte das Zahlungsdatum angeben.");
      return;
    }
    setCheck(null);
    const r = await pay.run({ feeId: fee.id, amount: cents, method, date, bookInCashbook: book });
    if (r.ok) onDone();
  };

  return (
    <FormDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Zahlung erfassen"
      description={`${fee.member_name}, ${fee.category_name}: offen ${formatEuro(owed)}`}
      error={check ?? pay.error}
      busy={pay.busy}
      submitLabel="Zahlung buchen"
      busyLabel="Wird gebucht..."
      submitDisabled={amount.trim() === ""}
      onSubmit={() => void submit()}
    >
      <div className="grid gap-4 sm:grid-cols-2">
        <Field label="Zahlungsdatum">
          <DateField value={date} onChange={setDate} />
        </Field>
        <Field
          label="Betrag (EUR)"
          hint={rest > 0 ? `Teilzahlung: ${formatEuro(rest)} bleiben offen.` : undefined}
          hintTone="warning"
        >
          <AmountField value={amount} onChange={setAmount} />
        </Field>
        <Field label="Zahlungsart">
          <Select options={PAYMENT_METHODS} value={method} onChange={(e) => setMethod(e.target.value)} />
        </Field>
      </div>
      <CheckboxField checked={book} onChange={setBook}>
        im Kassenbuch buchen
      </CheckboxField>
    </FormDialog>
  );
}
