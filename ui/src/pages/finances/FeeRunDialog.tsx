// The fee run's options and its preview in one dialog: what the run will create is shown before
// anything is written, and "Beitragslauf ausführen" writes exactly that.
import { useState } from "react";
import { generateFeeRun, previewFeeRun, type FeeCategory, type FeeRunOptions, type FeeRunResult } from "../../api/fees";
import { CheckboxField, DateField, Field, FormDialog, NumberField } from "../../components/ui/form";
import { InlineNotice } from "../../components/ui/notice";
import { Spinner } from "../../components/ui/spinner";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { formatEuro } from "../../lib/format";
import { withProgress } from "../../store/progress";
import { feeRunYear, intervalLabel } from "./feeLogic";

export function FeeRunDialog({
  onOpenChange,
  clubId,
  categories,
  onDone,
}: {
  onOpenChange: (open: boolean) => void;
  clubId: string;
  categories: FeeCategory[];
  onDone: (result: FeeRunResult) => void;
}) {
  const [year, setYear] = useState(String(feeRunYear()));
  const [dueDate, setDueDate] = useState(`${feeRunYear()}-03-01`);
  const [dueDay, setDueDay] = useState("1");
  const [excluded, setExcluded] = useState<Set<string>>(new Set());
  // Mounted for each opening, so every opening starts from the defaults.
  // The run reports its progress over the dialog; "Abbrechen" creates no item.
  const run = useAction((o: FeeRunOptions) => withProgress((taskId) => generateFeeRun(o, taskId)), "save");

  const yearNumber = Number.parseInt(year, 10);
  const dayNumber = Number.parseInt(dueDay, 10);
  const chosen = categories.filter((c) => !excluded.has(c.id)).map((c) => c.id);
  const options: FeeRunOptions = {
    clubId,
    year: Number.isFinite(yearNumber) ? yearNumber : undefined,
    categoryIds: chosen,
    yearlyDueDate: dueDate || undefined,
    dueDay: Number.isFinite(dayNumber) ? dayNumber : undefined,
  };
  const key = JSON.stringify(options);
  const preview = useLoad(key, () => previewFeeRun(options), "preview_fee_run");
  const p = preview.data;

  const changeYear = (text: string) => {
    setYear(text);
    const y = Number.parseInt(text, 10);
    if (Number.isFinite(y) && y >= 1900 && y <= 9999) setDueDate(`${y}-03-01`);
  };

  const submit = async () => {
    const r = await run.run(options);
    if (r.ok) onDone(r.value);
  };

  return (
    <FormDialog
      open
      onOpenChange={onOpenChange}
      title="Beitragslauf starten"
      description="Prüfen Sie, was der Lauf erstellt. Geschrieben wird erst mit „Beitragslauf ausführen“."
      error={run.error}
      busy={run.busy}
      submitLabel="Beitragslauf ausführen"
      busyLabel="Wird erstellt..."
      submitDisabled={!p || preview.loading || p.count === 0 || preview.error !== null}
      onSubmit={() => void submit()}
      className="max-h-[90vh] max-w-2xl overflow-y-auto"
    >
      <div className="grid gap-4 sm:grid-cols-3">
        <Field label="Jahr">
          <NumberField value={year} min={1900} max={9999} onChange={changeYear} />
        </Field>
        <Field label="Fällig (jährliche Beiträge)">
          <DateField value={dueDate} onChange={setDueDate} />
        </Field>
        <Field label="Fälligkeitstag (kürzere Zeiträume)" hint="Tag im ersten Monat des Zeitraums (1–28)">
          <NumberField value={dueDay} min={1} max={28} onChange={setDueDay} />
        </Field>
      </div>
      <fieldset className="flex flex-col gap-2">
        <legend className="mb-1 text-sm font-medium">Kategorien</legend>
        {categories.map((c) => (
          <CheckboxField
            key={c.id}
            checked={!excluded.has(c.id)}
            onChange={(on) =>
              setExcluded((prev) => {
                const next = new Set(prev);
                if (on) next.delete(c.id);
                else next.add(c.id);
                return next;
              })
            }
          >
            {c.name} ({intervalLabel(c.interval)}, {formatEuro(c.amount)})
          </CheckboxField>
        ))}
      </fieldset>

      {preview.error && <InlineNotice title="Die Vorschau konnte nicht berechnet werden." error={preview.error} />}
      {preview.loading && !p && <Spinner />}
      {p && (
        <section aria-label="Vorschau" data-testid="fee-run-preview" className="flex flex-col gap-2 text-sm">
          <table className="w-full">
            <thead>
              <tr className="text-left text-muted-foreground">
                <th className="font-medium">Kategorie</th>
                <th className="text-right font-medium">Mitglieder</th>
                <th className="text-right font-medium">Posten</th>
                <th className="text-right font-medium">Summe</th>
              </tr>
            </thead>
            <tbody>
              {p.categories.map((c) => (
                <tr key={c.category_id}>
                  <td>{c.name}</td>
                  <td className="text-right tabular-nums">{c.members}</td>
                  <td className="text-right tabular-nums">{c.count}</td>
                  <td className="text-right tabular-nums">{formatEuro(c.total_amount)}</td>
                </tr>
              ))}
              <tr className="border-t font-semibold">
                <td>Gesamt {p.year}</td>
                <td />
                <td className="text-right tabular-nums" data-testid="preview-count">
                  {p.count}
                </td>
                <td className="text-right tabular-nums" data-testid="preview-total">
                  {formatEuro(p.total_amount)}
                </td>
              </tr>
            </tbody>
          </table>
          {p.skipped_existing > 0 && <p>{p.skipped_existing} Posten bestehen schon und werden übersprungen.</p>}
          {p.exempt > 0 && <p>{p.exempt} Mitglied(er) beitragsfrei.</p>}
          {p.other_category > 0 && <p>{p.other_category} Mitglied(er) gehören zu einer nicht gewählten Kategorie.</p>}
          {p.unclear.length > 0 && (
            <div className="rounded-md border border-amber-400 p-2" data-testid="preview-unclear">
              <p className="font-medium">
                {p.unclear.length} Mitglied(er) ohne eindeutige Beitragskategorie (werden nicht berechnet):
              </p>
              <ul className="max-h-40 list-disc overflow-y-auto pl-5">
                {p.unclear.map((u) => (
                  <li key={u.member_id}>
                    {u.member_name}
                    {u.member_number ? ` (Nr. ${u.member_number})` : ""}: {u.reason}
                  </li>
                ))}
              </ul>
            </div>
          )}
          {p.count === 0 && <p className="text-muted-foreground">Dieser Lauf würde keine Beiträge erstellen.</p>}
        </section>
      )}
    </FormDialog>
  );
}
