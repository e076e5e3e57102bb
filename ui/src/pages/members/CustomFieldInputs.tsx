import type { Dispatch, SetStateAction } from "react";
import { DateField, Field, NumberField } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { Select } from "../../components/ui/select";
import type { parseDefinitions } from "./memberLogic";

/** The club's own member fields, each with the input its type asks for; nothing without any. */
export function CustomFieldInputs({
  definitions,
  values: customValues,
  onChange: setCustomValues,
}: {
  definitions: ReturnType<typeof parseDefinitions>;
  values: Record<string, string>;
  onChange: Dispatch<SetStateAction<Record<string, string>>>;
}) {
  if (definitions.length === 0) return null;
  return (
    <div className="flex flex-col gap-4 border-t pt-4" data-testid="custom-fields">
      <span className="text-sm font-medium">Eigene Felder</span>
      <div className="grid gap-4 sm:grid-cols-2">
        {definitions.map((d) => {
          const value = customValues[d.name] ?? "";
          const change = (v: string) => setCustomValues((c) => ({ ...c, [d.name]: v }));
          return (
            <Field key={d.name} label={d.label}>
              {d.type === "select" ? (
                <Select value={value} onChange={(e) => change(e.target.value)}>
                  <option value="">Auswählen...</option>
                  {(Array.isArray(d.options) ? d.options : []).map((o) => (
                    <option key={o} value={o}>
                      {o}
                    </option>
                  ))}
                </Select>
              ) : d.type === "number" ? (
                <NumberField value={value} onChange={change} />
              ) : d.type === "date" ? (
                <DateField value={value} onChange={change} />
              ) : (
                <Input value={value} onChange={(e) => change(e.target.value)} />
              )}
            </Field>
          );
        })}
      </div>
    </div>
  );
}
