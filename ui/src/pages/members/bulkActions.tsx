// The actions of the member list on many members at once. None acts on a pick in a list: each
// opens its dialog, which names the number of members and the change, and acts only on its
// button. Each hands back how to undo it, offered as "Rückgängig" in the notice that follows.
//
// A further action is one more entry in BULK_ACTIONS: a label, and a form that reports a plan
// (the question and what to run) once its choice is complete.
import { useState, type ReactNode } from "react";
import type { Group } from "../../api/groups";
import {
  addMembersToGroup,
  bulkUpdateMembers,
  undoGroupAdditions,
  undoMemberChanges,
  type Member,
} from "../../api/members";
import { Button } from "../../components/ui/button";
import { DateField, Field, FormDialog } from "../../components/ui/form";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { explainError } from "../../lib/errors";
import { formatDate, todayIso } from "../../lib/format";
import { inform, notify } from "../../store/notices";
import { BULK_STATUSES, membersCount } from "./memberLogic";

export interface BulkContext {
  clubId: string;
  /** The selected members. */
  members: readonly Member[];
  groups: readonly Group[];
}

export interface BulkOutcome {
  /** The notice after the change, e.g. "3 Mitglieder auf „Inaktiv“ gesetzt." */
  notice: string;
  /** Takes the change back; resolves to the notice after it. */
  undo?: () => Promise<string>;
}

export interface BulkPlan {
  /** The question, naming the number of members and the change. */
  question: string;
  /** The confirm button's text. */
  confirmLabel: string;
  run: () => Promise<BulkOutcome>;
}

export interface BulkFormProps {
  ctx: BulkContext;
  /** The plan once the choice is complete, null while it is not. */
  onPlan: (plan: BulkPlan | null) => void;
}

export interface BulkAction {
  id: string;
  /** The button in the bar above the list, ending in "…". */
  label: string;
  /** The dialog's title. */
  title: string;
  available?: (ctx: BulkContext) => boolean;
  Form: (props: BulkFormProps) => ReactNode;
}

const undoText = (count: number) => `Rückgängig gemacht: ${membersCount(count)} wie vorher.`;

function StatusForm({ ctx, onPlan }: BulkFormProps) {
  const [status, setStatus] = useState("");
  const [exitDate, setExitDate] = useState(todayIso());
  const plan = (s: string, date: string) => {
    const option = BULK_STATUSES.find((o) => o.value === s);
    if (!option || (s === "exited" && !date)) return onPlan(null);
    const ids = ctx.members.map((m) => m.id);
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
          const ids = ctx.members.map((m) => m.id);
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

/**
 * The bar above the list while members are selected: the count, one button per action and
 * "Auswahl aufheben". `onChanged` runs after a change and after its undo (reload the list).
 */
export function BulkToolbar({
  ctx,
  actions = BULK_ACTIONS,
  extra,
  onChanged,
  onClear,
}: {
  ctx: BulkContext;
  actions?: readonly BulkAction[];
  /** Actions with a dialog of their own (each asks before it changes anything). */
  extra?: ReactNode;
  onChanged: (cleared: boolean) => void | Promise<void>;
  onClear: () => void;
}) {
  // The action whose dialog shows; the dialog stays mounted and is closed through `visible`, so
  // that the modal layer lets go of the page as it closes.
  const [open, setOpen] = useState<BulkAction | null>(null);
  const [visible, setVisible] = useState(false);
  const [plan, setPlan] = useState<BulkPlan | null>(null);
  const act = useAction(async (p: BulkPlan) => p.run(), "save");

  const start = (a: BulkAction) => {
    setPlan(null);
    act.clearError();
    setOpen(a);
    setVisible(true);
  };

  const confirm = async () => {
    if (!plan) return;
    const r = await act.run(plan);
    if (!r.ok) return;
    setVisible(false);
    const outcome = r.value;
    await onChanged(true);
    inform(
      outcome.notice,
      outcome.undo
        ? {
            label: "Rückgängig",
            run: () =>
              void (async () => {
                try {
                  inform(await outcome.undo!());
                } catch (e) {
                  notify("Die Änderung wurde nicht rückgängig gemacht.", explainError(e, "save"));
                }
                await onChanged(false);
              })(),
          }
        : undefined,
    );
  };

  const shown = actions.filter((a) => !a.available || a.available(ctx));
  return (
    <div className="flex flex-wrap items-center gap-2 rounded-md border bg-muted/40 px-3 py-2" data-testid="bulk-bar">
      <span className="text-sm font-medium">{ctx.members.length} ausgewählt</span>
      {shown.map((a) => (
        <Button key={a.id} variant="outline" size="sm" onClick={() => start(a)}>
          {a.label}
        </Button>
      ))}
      {extra}
      <Button variant="ghost" size="sm" onClick={onClear}>
        Auswahl aufheben
      </Button>
      {open && (
        <FormDialog
          open={visible}
          onOpenChange={setVisible}
          title={open.title}
          description={`Für ${membersCount(ctx.members.length)}. Geändert wird erst mit der Schaltfläche unten.`}
          error={act.error}
          busy={act.busy}
          busyLabel="Wird geändert..."
          submitLabel={plan?.confirmLabel ?? "Ändern"}
          submitDisabled={!plan}
          onSubmit={() => void confirm()}
        >
          <open.Form ctx={ctx} onPlan={setPlan} />
          <p className="text-sm font-medium" role="status" data-testid="bulk-question">
            {plan ? plan.question : "Bitte eine Änderung wählen."}
          </p>
        </FormDialog>
      )}
    </div>
  );
}
