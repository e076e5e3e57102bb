import type { Dispatch, SetStateAction } from "react";
import type { Group } from "../../api/groups";
import { Field } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { Select } from "../../components/ui/select";
import { Textarea } from "../../components/ui/textarea";
import { MESSAGE_TYPE_OPTIONS, RECIPIENT_OPTIONS, type ComposeForm } from "./messageLogic";

/** Title, type, recipients and text of a new message. */
export function ComposeFields({
  form,
  setForm,
  groups: groupList,
}: {
  form: ComposeForm;
  setForm: Dispatch<SetStateAction<ComposeForm>>;
  groups: readonly Group[];
}) {
  const set = <K extends keyof ComposeForm>(key: K, value: ComposeForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  return (
    <>
          <Field label="Titel *">
            <Input value={form.title} onChange={(e) => set("title", e.target.value)} autoFocus />
          </Field>
          <Field label="Typ">
            <Select value={form.messageType} onChange={(e) => set("messageType", e.target.value)} options={MESSAGE_TYPE_OPTIONS} />
          </Field>
          <Field label="Empfänger">
            <Select
              value={form.targetType}
              onChange={(e) => setForm((f) => ({ ...f, targetType: e.target.value, groupId: "" }))}
              options={RECIPIENT_OPTIONS}
            />
          </Field>
          {form.targetType === "group" && groupList.length > 0 && (
            <Field label="Gruppe">
              <Select
                value={form.groupId}
                onChange={(e) => set("groupId", e.target.value)}
                options={[{ value: "", label: "Gruppe auswählen..." }, ...groupList.map((g) => ({ value: g.id, label: g.name }))]}
              />
            </Field>
          )}
          <Field label="Nachricht *">
            <Textarea value={form.content} onChange={(e) => set("content", e.target.value)} className="min-h-[120px]" />
          </Field>
    </>
  );
}
