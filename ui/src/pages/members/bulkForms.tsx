// The forms of the member list's bulk actions. A further action is one more entry in
// BULK_ACTIONS: a label, and a form that reports a plan (the question and what to run) once its
// choice is complete.
import { useState } from "react";
import { addMembersToGroup, bulkUpdateMembers, undoGroupAdditions, undoMemberChanges } from "../../api/members";
import { DateField, Field } from "../../components/ui/form";
import { Select } from "../../components/ui/select";
import { formatDate, todayIso } from "../../lib/format";
import type { BulkAction, BulkFormProps } from "./bulkTypes";
import { BULK_STATUSES, membersCount } from "./memberLogic";

const undoText = (count: number) => `Rückgängig gemacht: ${membersCount(count)} wie vorher.`;

function StatusForm({ ctx, onPlan }: BulkFormProps) {
  const [status, setStatus] = useState("");
  const [exitDate, setExitDate] = useState(todayIso());
  const plan = (s: string, date: string) => {
    const option = BULK_STATUSES.find((o) => o.value === s);
    if (!option || (s === "exited" && !date)) return onPlan(null);
    const ids = [...ctx.memberIds];
    const n = ids.length;
    const exit = s === "exited" ? `, Austrittsdatum ${formatDate(date)}` : "";
    onPlan({
      question: `${membersCount(n)} auf den Status „${option.label}“ setzen${exit}?`,
      confirmLabel: `${membersCount(n)} ändern`,
      run: async () => {
        const r = await bulkUpdateMembers(ids, s === "exited" ? { status: s, exit_date: date } : { status: s });
        return {
          notice: `${membersCount(r.changed)} auf „${option.label}“ gesetzt${exit}.`,
          undo: async () => undoText(await undoMemberChanges(r.undo)),
        };
      },
    });
  };
  return (
    <div className="grid gap-3 sm:grid-cols-2">
      <Field label="Neuer Status">
        <Select
          value={status}
          onChange={(e) => {
            setStatus(e.target.value);
            plan(e.target.value, exitDate);
          }}
        >
          <option value="">Bitte wählen …</option>
          {BULK_STATUSES.map((o) => (
            <option key={o.value} value={o.value}>
              {o.label}
            </option>
          ))}
        </Select>
      </Field>
      {status === "exited" && (
        <Field label="Austrittsdatum" hint="Gilt für alle ausgewählten Mitglieder.">
          <DateField
            value={exitDate}
            onChange={(v) => {
              setExitDate(v);
              plan(status, v);
            }}
          />
        </Field>
      )}
    </div>
  );
}

function GroupForm({ ctx, onPlan }: BulkFormProps) {
  const [groupId, setGroupId] = useState("");
  return (
    <Field label="Gruppe">
      <Select
        value={groupId}
        onChange={(e) => {
          const id = e.target.value;
          setGroupId(id);
          const group = ctx.groups.find((g) => g.id === id);
          if (!group) return onPlan(null);
          const ids = [...ctx.memberIds];
          onPlan({
            question: `${membersCount(ids.length)} der Gruppe „${group.name}“ hinzufügen?`,
            confirmLabel: "Hinzufügen",
            run: async () => {
              const r = await addMembersToGroup(ids, group.id);
              const already = ids.length - r.added;
              return {
                notice:
                  `${membersCount(r.added)} der Gruppe „${group.name}“ hinzugefügt.` +
                  (already > 0 ? ` ${membersCount(already)} waren schon darin.` : ""),
                undo: async () => {
                  const removed = await undoGroupAdditions(r.membershipIds);
                  return `Rückgängig gemacht: ${membersCount(removed)} wieder aus „${group.name}“ entfernt.`;
                },
              };
            },
          });
        }}
      >
        <option value="">Bitte wählen …</option>
        {ctx.groups.map((g) => (
          <option key={g.id} value={g.id}>
            {g.name}
          </option>
        ))}
      </Select>
    </Field>
  );
}

export const BULK_ACTIONS: BulkAction[] = [
  { id: "status", label: "Status ändern…", title: "Status ändern", Form: StatusForm },
  {
    id: "group",
    label: "Zur Gruppe hinzufügen…",
    title: "Zur Gruppe hinzufügen",
    available: (ctx) => ctx.groups.length > 0,
    Form: GroupForm,
  },
];

