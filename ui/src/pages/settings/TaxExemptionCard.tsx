import { Landmark } from "lucide-react";
import { useState } from "react";
import { getSetting, setSetting } from "../../api/settings";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/ui/card";
import { CheckboxField, DateField, Field } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { ErrorLine, InlineNotice } from "../../components/ui/notice";
import { Select } from "../../components/ui/select";
import { Textarea } from "../../components/ui/textarea";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { missingTaxItems, NOTICE_KINDS, TAX_KEYS, taxFormFrom, taxValuesOf, type TaxExemptionForm } from "./taxExemption";

async function loadTaxForm(clubId: string): Promise<TaxExemptionForm> {
  const values = await Promise.all(TAX_KEYS.map((key) => getSetting(clubId, key)));
  return taxFormFrom(Object.fromEntries(TAX_KEYS.map((key, i) => [key, values[i]])));
}

/** The club's tax exemption, which every donation receipt cites ("Steuerbegünstigung"). */
export function TaxExemptionCard({ clubId }: { clubId: string }) {
  const stored = useLoad(clubId, () => loadTaxForm(clubId), "get_setting tax_*");
  const [edits, setEdits] = useState<Partial<TaxExemptionForm>>({});
  const [saved, setSaved] = useState(false);
  const form: TaxExemptionForm = { ...taxFormFrom({}), ...stored.data, ...edits };
  const change = (patch: Partial<TaxExemptionForm>) => {
    setSaved(false);
    setEdits((e) => ({ ...e, ...patch }));
  };
  const save = useAction(async (values: Record<string, string>) => {
    for (const key of TAX_KEYS) await setSetting(clubId, key, values[key]);
  }, "save");
  const missing = missingTaxItems(form);

  const store = async () => {
    const r = await save.run(taxValuesOf(form));
    if (r.ok) {
      await stored.reload();
      setEdits({});
      setSaved(true);
    }
  };

  return (
    <Card data-testid="tax-exemption">
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-base">
          <Landmark className="h-5 w-5" aria-hidden="true" />
          Steuerbegünstigung
        </CardTitle>
        <CardDescription>
          Angaben aus dem Bescheid des Finanzamts. Sie stehen auf jeder Zuwendungsbestätigung; ohne sie kann keine erstellt werden.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {stored.error && <InlineNotice title="Die Steuerdaten konnten nicht geladen werden." error={stored.error} />}
        <div className="grid gap-4 sm:grid-cols-2">
          <Field label="Finanzamt *">
            <Input value={form.office} onChange={(e) => change({ office: e.target.value })} placeholder="z.B. Musterstadt" />
          </Field>
          <Field label="Steuernummer *">
            <Input value={form.number} onChange={(e) => change({ number: e.target.value })} placeholder="z.B. 12/345/67890" />
          </Field>
          <Field label="Art des Bescheids *">
            <Select value={form.kind} onChange={(e) => change({ kind: e.target.value as TaxExemptionForm["kind"] })}>
              <option value="">Bitte wählen...</option>
              {NOTICE_KINDS.map((k) => (
                <option key={k.value} value={k.value}>
                  {k.label}
                </option>
              ))}
            </Select>
          </Field>
          <Field label="Datum des Bescheids *">
            <DateField value={form.date} onChange={(date) => change({ date })} />
          </Field>
        </div>
        <Field label="Steuerbegünstigte Zwecke *" hint="Wie im Bescheid, z.B. „Förderung des Sports (§ 52 Abs. 2 Satz 1 Nr. 21 AO)“.">
          <Textarea value={form.purposes} rows={3} onChange={(e) => change({ purposes: e.target.value })} />
        </Field>
        <CheckboxField checked={form.feesConfirmable} onChange={(feesConfirmable) => change({ feesConfirmable })}>
          Mitgliedsbeiträge dürfen bestätigt werden
        </CheckboxField>
        {missing.length > 0 && (
          <p className="text-sm text-amber-700 dark:text-amber-400" data-testid="tax-missing">
            Für Zuwendungsbestätigungen fehlt noch: {missing.join(", ")}
          </p>
        )}
        <ErrorLine error={save.error} />
        {saved && (
          <p role="status" className="text-sm text-muted-foreground">
            Steuerdaten gespeichert.
          </p>
        )}
        <div>
          <Button onClick={() => void store()} disabled={save.busy}>
            {save.busy ? "Wird gespeichert..." : "Steuerdaten speichern"}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
