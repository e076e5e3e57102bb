import { BarChart3, Plus, X } from "lucide-react";
import { Button } from "../../components/ui/button";
import { DateField, Field } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { Select } from "../../components/ui/select";
import { todayIso } from "../../lib/format";
import { MIN_POLL_OPTIONS, type PollForm } from "./messageLogic";

/** The poll part of the compose dialog: question, answers to add and remove, kind and end. */
export function PollFields({ poll, onChange, onRemove }: { poll: PollForm; onChange: (poll: PollForm) => void; onRemove: () => void }) {
  const setOption = (index: number, value: string) => onChange({ ...poll, options: poll.options.map((o, i) => (i === index ? value : o)) });
  return (
    <fieldset className="flex flex-col gap-3 rounded-md border p-3" data-testid="poll-fields">
      <legend className="flex items-center gap-2 px-1 text-sm font-medium">
        <BarChart3 className="h-4 w-4" aria-hidden="true" />
        Umfrage
      </legend>
      <Field label="Frage *">
        <Input value={poll.question} onChange={(e) => onChange({ ...poll, question: e.target.value })} />
      </Field>
      <div className="flex flex-col gap-2">
        {poll.options.map((option, i) => (
          <div key={i} className="flex items-center gap-2">
            <Input aria-label={`Antwort ${i + 1}`} placeholder={`Antwort ${i + 1}`} value={option} onChange={(e) => setOption(i, e.target.value)} />
            <Button
              type="button"
              variant="ghost"
              size="icon"
              aria-label={`Antwort ${i + 1} entfernen`}
              title={poll.options.length <= MIN_POLL_OPTIONS ? "Eine Umfrage braucht mindestens zwei Antworten" : `Antwort ${i + 1} entfernen`}
              disabled={poll.options.length <= MIN_POLL_OPTIONS}
              onClick={() => onChange({ ...poll, options: poll.options.filter((_, j) => j !== i) })}
            >
              <X />
            </Button>
          </div>
        ))}
        <div>
          <Button type="button" size="sm" variant="outline" onClick={() => onChange({ ...poll, options: [...poll.options, ""] })}>
            <Plus />
            Antwort hinzufügen
          </Button>
        </div>
      </div>
      <Field label="Auswahl">
        <Select
          value={poll.multipleChoice ? "multiple" : "single"}
          onChange={(e) => onChange({ ...poll, multipleChoice: e.target.value === "multiple" })}
          options={[
            { value: "single", label: "Eine Antwort (Einfachauswahl)" },
            { value: "multiple", label: "Mehrere Antworten (Mehrfachauswahl)" },
          ]}
        />
      </Field>
      <Field label="Abstimmung endet am">
        <DateField value={poll.closesAt} min={todayIso()} onChange={(v) => onChange({ ...poll, closesAt: v })} />
      </Field>
      <div>
        <Button type="button" size="sm" variant="ghost" onClick={onRemove}>
          Umfrage entfernen
        </Button>
      </div>
    </fieldset>
  );
}
