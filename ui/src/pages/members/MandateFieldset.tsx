import { DateField, Field } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { todayIso } from "../../lib/format";
import { mandateDateHint, mandateRefHint, type MandateFields } from "./mandateFields";

/** The "SEPA-Lastschriftmandat" group of the member form. */
export function MandateFieldset({ value, onChange }: { value: MandateFields; onChange: (next: MandateFields) => void }) {
  return (
    <fieldset className="flex flex-col gap-2 rounded-md border p-3" data-testid="mandate-fields">
      <legend className="px-1 text-sm font-medium">SEPA-Lastschriftmandat</legend>
      <div className="grid gap-4 sm:grid-cols-2">
        <Field label="Mandatsreferenz" hint={mandateRefHint(value.ref)} hintTone="warning">
          <Input
            value={value.ref}
            maxLength={35}
            placeholder="MANDAT-0001"
            autoComplete="off"
            onChange={(e) => onChange({ ...value, ref: e.target.value })}
          />
        </Field>
        <Field label="Datum der Unterschrift" hint={mandateDateHint(value.date, todayIso())} hintTone="warning">
          <DateField value={value.date} onChange={(date) => onChange({ ...value, date })} />
        </Field>
      </div>
      <p className="text-xs text-muted-foreground">
        Ohne Referenz und Datum wird für das Mitglied keine Lastschrift geschrieben.
      </p>
    </fieldset>
  );
}
