// "Neue Buchung": income or expense with date, text, category, tax category, amount, the donor
// for income and a receipt. The form keeps type, date and category for the next booking.
import { Paperclip } from "lucide-react";
import { useState } from "react";
import { copyReceiptFile, createCashbookEntry, discardReceiptFile } from "../../api/cashbook";
import { MemberPicker } from "../../components/member-picker";
import { Button } from "../../components/ui/button";
import { AmountField, DateField, Field, FormDialog } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { openFileDialog } from "../../lib/dialogs";
import { explainError, type ExplainedError } from "../../lib/errors";
import { eurosToCents, todayIso } from "../../lib/format";
import { notify } from "../../store/notices";
import { BOOKING_CATEGORIES, DEFAULT_BOOKING_CATEGORY, bookingEntry, bookingReady, fileNameOf, type BookingForm } from "./cashbookLogic";

/** Stores the receipt, books the entry, and takes the stored receipt back if the entry fails. */
async function book(form: BookingForm, clubId: string, fiscalYear: number, cents: number, receiptSource: string | null) {
  const stored = receiptSource ? await copyReceiptFile(receiptSource) : null;
  try {
    return await createCashbookEntry(bookingEntry(form, clubId, fiscalYear, cents, stored));
  } catch (e) {
    if (stored) {
      // No receipt without its entry; the booking's own failure is the one to show.
      await discardReceiptFile(stored).catch((err: unknown) => {
        console.error("discard_receipt_file:", err);
        notify(
          `Die Belegkopie ${fileNameOf(stored)} konnte nicht wieder entfernt werden und liegt noch im Belegordner.`,
          explainError(err, "delete"),
        );
      });
    }
    throw e;
  }
}

const TYPES = [
  ["income", "Einnahme"],
  ["expense", "Ausgabe"],
] as const;

export function BookingDialog({
  open,
  onOpenChange,
  clubId,
  year,
  taxCategories,
  onBooked,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  clubId: string;
  year: number;
  taxCategories: readonly string[];
  onBooked: () => Promise<void>;
}) {
  const [form, setForm] = useState<BookingForm>(() => ({
    entryType: "income",
    date: todayIso(),
    description: "",
    category: DEFAULT_BOOKING_CATEGORY,
    taxCategory: "",
    memberId: "",
  }));
  const [amount, setAmount] = useState("");
  const [receipt, setReceipt] = useState<string | null>(null);
  const [check, setCheck] = useState<string | ExplainedError | null>(null);
  const booking = useAction(book, "save");
  // A closed dialog forgets its messages, so the next opening starts clean.
  const close = () => {
    setCheck(null);
    booking.clearError();
    onOpenChange(false);
  };

  const chooseReceipt = async () => {
    try {
      const path = await openFileDialog({ filters: [{ name: "Bilder/PDF", extensions: ["jpg", "jpeg", "png", "pdf"] }] });
      if (path) setReceipt(path);
    } catch (e) {
      setCheck(explainError(e, "openFile"));
    }
  };

  const submit = async () => {
    if (form.description.trim() === "" || amount.trim() === "") return;
    const cents = eurosToCents(amount);
    if (cents === null || cents <= 0) {
      setCheck("Bitte einen Betrag über 0,00 € wie 120,50 eingeben.");
      return;
    }
    setCheck(null);
    const r = await booking.run(form, clubId, year, cents, receipt);
    if (!r.ok) return;
    close();
    setForm((f) => ({ ...f, description: "", taxCategory: "", memberId: "" }));
    setAmount("");
    setReceipt(null);
    await onBooked();
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : close())}
      title="Neue Buchung"
      error={check ?? booking.error}
      busy={booking.busy}
      submitLabel="Buchen"
      busyLabel="Wird gebucht..."
      submitDisabled={!bookingReady(form.description, amount, booking.busy)}
      onSubmit={() => void submit()}
    >
      <div className="flex flex-col gap-4">
        <div className="grid grid-cols-2 gap-2" role="group" aria-label="Art der Buchung">
          {TYPES.map(([type, label]) => (
            <Button key={type} variant={form.entryType === type ? "default" : "outline"} aria-pressed={form.entryType === type} onClick={() => setForm({ ...form, entryType: type })}>
              {label}
            </Button>
          ))}
        </div>
        <Field label="Datum *">
          <DateField value={form.date} onChange={(date) => setForm({ ...form, date })} />
        </Field>
        <Field label="Beschreibung *">
          <Input value={form.description} placeholder="z.B. Beitragseingang Max Mustermann" onChange={(e) => setForm({ ...form, description: e.target.value })} />
        </Field>
        <Field label="Kategorie">
          <Select value={form.category} onChange={(e) => setForm({ ...form, category: e.target.value })} options={BOOKING_CATEGORIES.map((c) => ({ value: c, label: c }))} />
        </Field>
        {taxCategories.length > 0 && (
          <Field label="Steuerliche Zuordnung">
            <Select
              value={form.taxCategory}
              onChange={(e) => setForm({ ...form, taxCategory: e.target.value })}
              options={[{ value: "", label: "– Keine –" }, ...taxCategories.map((t) => ({ value: t, label: t }))]}
            />
          </Field>
        )}
        <Field label="Betrag (EUR) *">
          <AmountField value={amount} onChange={setAmount} placeholder="120.00" />
        </Field>
        {form.entryType === "income" && (
          <div className="flex flex-col gap-1.5">
            <span className="text-sm font-medium">Mitglied (Spender)</span>
            <MemberPicker
              clubId={clubId}
              mode="single"
              status="all"
              label="Mitglied (Spender)"
              value={form.memberId ? [form.memberId] : []}
              onChange={(ids) => setForm({ ...form, memberId: ids[0] ?? "" })}
            />
            <p className="text-xs text-muted-foreground">Für die Sammelbestätigung: die Einnahme wird diesem Mitglied zugeordnet.</p>
          </div>
        )}
        <div className="flex flex-col gap-1.5">
          <span className="text-sm font-medium">Beleg (optional)</span>
          <div className="flex min-w-0 items-center gap-3">
            <Button variant="outline" size="sm" onClick={() => void chooseReceipt()}>
              <Paperclip /> Datei auswählen
            </Button>
            {receipt && (
              <span className="max-w-[200px] truncate text-sm text-muted-foreground" title={receipt} data-testid="receipt-name">
                {fileNameOf(receipt)}
              </span>
            )}
          </div>
        </div>
      </div>
    </FormDialog>
  );
}
