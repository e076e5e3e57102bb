import { useState } from "react";
import { DEFAULT_GROUP_COLOR, updateGroup, type Group } from "../../api/groups";
import { Field, FormDialog } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { Textarea } from "../../components/ui/textarea";
import { useAction } from "../../hooks/useAction";
import { ColorField } from "./ColorField";
import { groupFields } from "./groupLogic";

export function EditGroupDialog({
  open,
  onOpenChange,
  group,
  onSaved,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  group: Group;
  onSaved: (group: Group) => void;
}) {
  if (!open) return null;
  return <EditGroupBody onOpenChange={onOpenChange} group={group} onSaved={onSaved} />;
}

export function EditGroupBody({
  onOpenChange,
  group,
  onSaved,
}: {
  onOpenChange: (open: boolean) => void;
  group: Group;
  onSaved: (group: Group) => void;
}) {
  const [name, setName] = useState(group.name);
  const [description, setDescription] = useState(group.description ?? "");
  const [color, setColor] = useState(group.color ?? DEFAULT_GROUP_COLOR);
  const saving = useAction(updateGroup, "save");

  const save = async () => {
    const data = groupFields(name, description, color, group.description);
    const result = await saving.run(group.id, data);
    if (!result.ok) return;
    onSaved({ ...group, ...data });
    onOpenChange(false);
  };

  return (
    <FormDialog
      open
      onOpenChange={onOpenChange}
      title="Gruppe bearbeiten"
      error={saving.error}
      busy={saving.busy}
      submitLabel="Speichern"
      busyLabel="Wird gespeichert..."
      submitDisabled={name.trim() === ""}
      onSubmit={() => void save()}
    >
      <Field label="Name *">
        <Input value={name} onChange={(e) => setName(e.target.value)} autoFocus />
      </Field>
      <Field label="Beschreibung">
        <Textarea value={description} onChange={(e) => setDescription(e.target.value)} />
      </Field>
      <Field label="Farbe">
        <ColorField value={color} onChange={setColor} wide />
      </Field>
    </FormDialog>
  );
}
