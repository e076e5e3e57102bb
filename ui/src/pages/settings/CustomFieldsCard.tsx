import { ListChecks, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { getSetting, setSetting } from "../../api/settings";
import { Button } from "../../components/ui/button";
import { Field } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { messageBox } from "../../lib/dialogs";
import { errorBoxText } from "../../lib/errors";
import { confirmDone } from "../../store/notices";
import { FIELD_TYPES, fieldNameFromLabel, labelledFields, parseFieldDefinitions, splitOptions, type FieldDefinition, type FieldType } from "./settingsValues";
import { SettingsCard } from "./SettingsCard";

/** What is stored of a definition: options only for a selection list. */
export function storedDefinition(f: FieldDefinition): FieldDefinition {
  const { options, ...rest } = f;
  return f.type === "select" ? { ...rest, options: options ?? [] } : rest;
}

/**
 * The options of a selection list as one text. Every change splits the text into options at
 * once, but while the field has the focus it keeps the text as typed: shown split at every key,
 * a comma typed at the end would vanish before the next option could be typed after it.
 */
export function OptionsInput({ options, onChange, id }: { options: string[]; onChange: (options: string[]) => void; id?: string }) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <Input
      id={id}
      value={typed ?? options.join(", ")}
      placeholder="S, M, L, XL"
      onFocus={() => setTyped(options.join(", "))}
      onChange={(e) => {
        setTyped(e.target.value);
        onChange(splitOptions(e.target.value));
      }}
      onBlur={() => setTyped(null)}
    />
  );
}

export function CustomFieldsCard({ clubId }: { clubId: string }) {
  const list = useLoad(clubId, async () => parseFieldDefinitions(await getSetting(clubId, "custom_fields")), "get_setting custom_fields");
  const save = useAction((fields: FieldDefinition[]) => setSetting(clubId, "custom_fields", JSON.stringify(fields)), "save");
  const fields = list.data ?? [];

  const change = (index: number, update: Partial<FieldDefinition>) =>
    list.setData((cur) => (cur ?? []).map((f, i) => (i === index ? { ...f, ...update } : f)));
  const store = async () => {
    const kept = labelledFields(fields).map(storedDefinition);
    const r = await save.run(kept);
    if (r.ok) {
      list.setData(() => kept);
      confirmDone("Eigene Felder gespeichert.");
    } else await messageBox(errorBoxText("Fehler: ", r.error));
  };

  return (
    <SettingsCard
      title="Eigene Felder (Mitglieder)"
      icon={ListChecks}
      description="Definieren Sie zusätzliche Felder, die bei jedem Mitglied erfasst werden."
      testId="custom-fields"
    >
      {list.error && <InlineNotice title="Die eigenen Felder konnten nicht geladen werden." error={list.error} />}
      {fields.map((f, i) => (
        <div key={i} className="flex flex-wrap items-end gap-3 rounded-md border p-3" data-testid="custom-field">
          <Field label="Bezeichnung" className="min-w-40 flex-1">
            <Input
              value={f.label}
              placeholder="z.B. Trikotgröße"
              onChange={(e) => change(i, { label: e.target.value, name: fieldNameFromLabel(e.target.value) })}
            />
          </Field>
          <Field label="Typ" className="w-36">
            <Select value={f.type} onChange={(e) => change(i, { type: e.target.value as FieldType })} options={FIELD_TYPES} />
          </Field>
          {f.type === "select" && (
            <Field label="Optionen (kommagetrennt)" className="min-w-40 flex-1">
              <OptionsInput options={f.options ?? []} onChange={(options) => change(i, { options })} />
            </Field>
          )}
          <Button
            variant="ghost"
            size="icon"
            className="mb-0.5 text-destructive hover:text-destructive"
            aria-label="Feld entfernen"
            onClick={() => list.setData((cur) => (cur ?? []).filter((_, k) => k !== i))}
          >
            <Trash2 aria-hidden="true" />
          </Button>
        </div>
      ))}
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" onClick={() => list.setData((cur) => [...(cur ?? []), { name: "", label: "", type: "text" }])}>
          <Plus aria-hidden="true" />
          Feld hinzufügen
        </Button>
        <Button onClick={() => void store()} disabled={save.busy}>
          {save.busy ? "Wird gespeichert..." : "Felder speichern"}
        </Button>
      </div>
    </SettingsCard>
  );
}
