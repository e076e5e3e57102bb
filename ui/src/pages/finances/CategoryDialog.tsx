// The dialog of a fee category, new or edited: name, amount, interval and age range, checked
// before anything is sent; a refusal of the program stays in the dialog.
import { useState } from "react";
import type { FeeCategory } from "../../api/fees";
import { AmountField, Field, FormDialog, NumberField } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { Select } from "../../components/ui/select";
import type { ExplainedError } from "../../lib/errors";
import { eurosToCents } from "../../lib/format";
import { INTERVALS, centsToEuroInput } from "./feeLogic";

interface CategoryForm {
  name: string;
  amount: string;
  interval: string;
  /** Age range on 1 January of the run's year; empty = open-ended. */
  ageFrom: string;
  ageTo: string;
}

/** A category as the program stores it: the amount in cents, the ages or undefined. */
export interface CategoryValues {
  name: string;
  amount: number;
  interval: string;
  age_from: number | undefined;
  age_to: number | undefined;
}

const EMPTY_FORM: CategoryForm = { name: "", amount: "", interval: "yearly", ageFrom: "", ageTo: "" };

function formOf(c: FeeCategory | null): CategoryForm {
  if (!c) return EMPTY_FORM;
  return {
    name: c.name,
    amount: centsToEuroInput(c.amount),
    interval: c.interval,
    ageFrom: c.age_from === null ? "" : String(c.age_from),
    ageTo: c.age_to === null ? "" : String(c.age_to),
  };
}

/** A typed age bound: a whole number from 0 to 150, or undefined when the field is empty. */
function readAge(text: string): number | undefined | "bad" {
  if (text.trim() === "") return undefined;
  const n = Number(text);
  return Number.isInteger(n) && n >= 0 && n <= 150 ? n : "bad";
}

/** Checks a category form; returns the values or the German reason why it cannot be saved. */
function readCategory(form: CategoryForm): CategoryValues | { error: string } {
  if (form.name.trim() === "") return { error: "Bitte einen Namen eingeben." };
  const cents = eurosToCents(form.amount);
  if (cents === null) return { error: "Bitte einen Betrag wie 120,50 eingeben." };
  const ageFrom = readAge(form.ageFrom);
  const ageTo = readAge(form.ageTo);
  if (ageFrom === "bad" || ageTo === "bad") return { error: "Bitte das Alter als ganze Zahl von 0 bis 150 eingeben." };
  if (ageFrom !== undefined && ageTo !== undefined && ageFrom > ageTo) {
    return { error: "„Alter von“ darf nicht größer sein als „Alter bis“." };
  }
  return { name: form.name.trim(), amount: cents, interval: form.interval, age_from: ageFrom, age_to: ageTo };
}

/** `category` null: a new one. `save` resolves true when stored; the dialog then closes itself. */
export function CategoryDialog({
  category,
  error,
  busy,
  save,
  onClose,
}: {
  category: FeeCategory | null;
  error: ExplainedError | null;
  busy: boolean;
  save: (values: CategoryValues) => Promise<boolean>;
  onClose: () => void;
}) {
  const [form, setForm] = useState<CategoryForm>(() => formOf(category));
  const [check, setCheck] = useState<string | null>(null);
  const submit = async () => {
    const read = readCategory(form);
    if ("error" in read) {
      setCheck(read.error);
      return;
    }
    setCheck(null);
    if (await save(read)) onClose();
  };
  const onChange = (change: Partial<CategoryForm>) => setForm((f) => ({ ...f, ...change }));
  return (
    <FormDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={category ? "Kategorie bearbeiten" : "Neue Beitragskategorie"}
      error={check ?? error}
      busy={busy}
      submitLabel={category ? "Speichern" : "Erstellen"}
      busyLabel={category ? "Wird gespeichert..." : "Wird erstellt..."}
      submitDisabled={form.name.trim() === "" || form.amount.trim() === ""}
      onSubmit={() => void submit()}
    >
      <div className="flex flex-col gap-4">
        <Field label="Name *">
          <Input value={form.name} placeholder="z.B. Mitgliedsbeitrag Erwachsene" onChange={(e) => onChange({ name: e.target.value })} autoFocus />
        </Field>
        <Field label="Betrag (EUR) *">
          <AmountField value={form.amount} placeholder="120.00" onChange={(amount) => onChange({ amount })} />
        </Field>
        <Field label="Intervall">
          <Select options={INTERVALS} value={form.interval} onChange={(e) => onChange({ interval: e.target.value })} />
        </Field>
        <div className="grid grid-cols-2 gap-4">
          <Field label="Alter von" hint="am 1. Januar; leer = ohne Grenze">
            <NumberField value={form.ageFrom} min={0} max={150} onChange={(ageFrom) => onChange({ ageFrom })} />
          </Field>
          <Field label="Alter bis" hint="einschließlich">
            <NumberField value={form.ageTo} min={0} max={150} onChange={(ageTo) => onChange({ ageTo })} />
          </Field>
        </div>
      </div>
    </FormDialog>
  );
}
