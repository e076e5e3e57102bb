import { Field, FormDialog, DateField } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { Select } from "../../components/ui/select";
import { Textarea } from "../../components/ui/textarea";
import type { ExplainedError } from "../../lib/errors";
import { REPETITIONS, choicesWith, eventFormProblem, eventFormReady, type EventForm } from "./eventForm";
import { describeRepetition } from "./recurrence";

/** The event form of the calendar ("Neuer Termin") and of the event page ("Termin bearbeiten"). */
export function EventFormDialog({
  open,
  onOpenChange,
  title,
  types,
  repetitionLabel,
  form,
  onChange,
  error,
  busy,
  submitLabel,
  busyLabel,
  onSubmit,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  types: ReadonlyArray<{ value: string; label: string }>;
  repetitionLabel: string;
  form: EventForm;
  onChange: (update: (form: EventForm) => EventForm) => void;
  error: ExplainedError | null;
  busy: boolean;
  submitLabel: string;
  busyLabel: string;
  onSubmit: () => void;
}) {
  const set = <K extends keyof EventForm>(key: K) => (value: EventForm[K]) => onChange((f) => ({ ...f, [key]: value }));
  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title={title}
      error={error}
      busy={busy}
      submitLabel={submitLabel}
      busyLabel={busyLabel}
      submitDisabled={!eventFormReady(form)}
      onSubmit={onSubmit}
    >
      <Field label="Titel *">
        <Input
          value={form.title}
          onChange={(e) => set("title")(e.target.value)}
          placeholder="z.B. Training, Vorstandssitzung"
          autoFocus
        />
      </Field>
      <Field label="Typ">
        <Select value={form.eventType} onChange={(e) => set("eventType")(e.target.value)} options={choicesWith(types, form.eventType)} />
      </Field>
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-[1.4fr_1fr_1fr]">
        <Field label="Datum *">
          <DateField value={form.date} onChange={set("date")} />
        </Field>
        <Field label="Von">
          <Input type="time" value={form.from} onChange={(e) => set("from")(e.target.value)} />
        </Field>
        <Field label="Bis">
          <Input type="time" value={form.to} onChange={(e) => set("to")(e.target.value)} />
        </Field>
      </div>
      <Field label="Ort">
        <Input value={form.location} onChange={(e) => set("location")(e.target.value)} placeholder="z.B. Vereinsheim, Sporthalle" />
      </Field>
      <Field label="Beschreibung">
        <Textarea value={form.description} onChange={(e) => set("description")(e.target.value)} rows={3} />
      </Field>
      {eventFormProblem(form) && (
        <p role="alert" className="text-sm text-destructive" data-testid="event-time-problem">
          {eventFormProblem(form)}
        </p>
      )}
      <Field label={repetitionLabel} hint={describeRepetition(form.repetition, form.date) || undefined}>
        <Select
          value={form.repetition}
          onChange={(e) => set("repetition")(e.target.value)}
          options={choicesWith(REPETITIONS, form.repetition)}
        />
      </Field>
    </FormDialog>
  );
}
