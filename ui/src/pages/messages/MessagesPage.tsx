import { BarChart3, Mail, MessageSquare, Pin, PinOff, Plus, Trash2, X } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router-dom";
import { listGroups } from "../../api/groups";
import { deleteMessage, listMessages, pinMessage, publishMessage, type Message } from "../../api/messages";
import type { PickedMember } from "../../components/member-picker";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { EmptyState } from "../../components/ui/empty-state";
import { DateField, Field, FormDialog } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Select } from "../../components/ui/select";
import { Textarea } from "../../components/ui/textarea";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { confirm } from "../../lib/bridge";
import { formatDateTime, todayIso } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { confirmDone, notify } from "../../store/notices";
import { useBoardMember } from "../../hooks/useBoardMember";
import { ActingMemberField } from "./ActingMember";
import { MailDraftDialog, type MailDraftTarget } from "./MailDraftDialog";
import {
  EMPTY_POLL,
  MESSAGE_TYPE_OPTIONS,
  MIN_POLL_OPTIONS,
  RECIPIENT_OPTIONS,
  composeRecord,
  listTypeLabel,
  pollProblem,
  pollRecord,
  typeBadgeVariant,
  type ComposeForm,
  type PollForm,
  recipientsText,
} from "./messageLogic";

const EMPTY_FORM: ComposeForm = { authorId: "", title: "", content: "", messageType: "announcement", targetType: "all", groupId: "" };

function MessageCard({
  message,
  recipients,
  onOpen,
  onPin,
  onDelete,
}: {
  message: Message;
  /** Who the message is for, in words: "Alle Mitglieder" or "Gruppe Jugend". */
  recipients: string;
  onOpen: () => void;
  onPin: () => void;
  onDelete: () => void;
}) {
  const pinned = message.pinned === 1;
  return (
    <Card
      data-testid="message-card"
      role="link"
      tabIndex={0}
      onClick={onOpen}
      onKeyDown={(k) => {
        if (k.key === "Enter" && k.target === k.currentTarget) onOpen();
      }}
      className="cursor-pointer transition-colors hover:bg-accent/50"
    >
      <div className="flex items-start gap-3 p-4">
        <div className="flex min-w-0 flex-1 flex-col gap-1.5">
          <div className="flex flex-wrap items-center gap-2">
            {pinned && <Pin className="h-4 w-4 shrink-0 text-primary" aria-label="Angepinnt" />}
            <span className="min-w-0 break-words font-medium">{message.title}</span>
            <Badge variant={typeBadgeVariant(message.message_type)}>{listTypeLabel(message.message_type)}</Badge>
          </div>
          <p data-testid="message-preview" className="line-clamp-2 whitespace-pre-line break-words text-sm text-muted-foreground">
            {message.content}
          </p>
          <span className="text-xs text-muted-foreground">
            {formatDateTime(message.created_at)}
            <span data-testid="message-recipients">{` · An: ${recipients}`}</span>
          </span>
        </div>
        <div className="flex shrink-0 gap-1">
          <Button
            variant="ghost"
            size="icon"
            title={pinned ? "Lösen" : "Anpinnen"}
            aria-label={pinned ? "Lösen" : "Anpinnen"}
            onClick={(e) => {
              e.stopPropagation();
              onPin();
            }}
          >
            {pinned ? <PinOff /> : <Pin />}
          </Button>
          <Button
            variant="ghost"
            size="icon"
            title="Löschen"
            aria-label="Löschen"
            onClick={(e) => {
              e.stopPropagation();
              onDelete();
            }}
          >
            <Trash2 className="text-destructive" />
          </Button>
        </div>
      </div>
    </Card>
  );
}

/** The poll part of the compose dialog: question, answers to add and remove, kind and end. */
function PollFields({ poll, onChange, onRemove }: { poll: PollForm; onChange: (poll: PollForm) => void; onRemove: () => void }) {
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

export default function MessagesPage() {
  const title = useRouteTitle();
  const navigate = useNavigate();
  const clubId = useAppState((s) => s.currentClubId);
  const messages = useLoad(clubId, () => listMessages(clubId!), "list_messages");
  const groups = useLoad(clubId, () => listGroups(clubId!), "list_groups");
  const board = useBoardMember(clubId);

  const [open, setOpen] = useState(false);
  const [form, setForm] = useState<ComposeForm>(EMPTY_FORM);
  const [poll, setPoll] = useState<PollForm | null>(null);
  // A member picked here belongs to the club it was picked in.
  const [pickedIn, setPickedIn] = useState<{ clubId: string; member: PickedMember } | null>(null);
  const picked = pickedIn && pickedIn.clubId === clubId ? pickedIn.member : null;
  const [mail, setMail] = useState<MailDraftTarget | null>(null);
  // The picked sender, else the board member of the settings, else nobody: the user picks.
  const sender = picked ?? board.data?.member ?? null;
  const compose = useAction(publishMessage);
  const pin = useAction(pinMessage);
  const remove = useAction(deleteMessage, "deleteMessage");

  const set = <K extends keyof ComposeForm>(key: K, value: ComposeForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const openCompose = () => {
    compose.clearError();
    setOpen(true);
  };
  const problem = poll ? pollProblem(poll, todayIso()) : null;
  const ready = form.title.trim() !== "" && form.content.trim() !== "" && sender !== null && problem === null;

  const send = async (byMail: boolean) => {
    if (!clubId || !ready || !sender) return;
    const record = composeRecord(clubId, { ...form, authorId: sender.id });
    const result = await compose.run(record, poll ? pollRecord(poll) : null);
    if (!result.ok) return;
    const published = result.value.message;
    messages.setData((list) => [published, ...(list ?? [])]);
    setForm((f) => ({ ...f, title: "", content: "" }));
    setPoll(null);
    setOpen(false);
    if (byMail) {
      setMail({
        messageId: published.id,
        subject: published.title,
        body: published.content,
        recipients: recipientsText(published, groups.data ?? []),
        published: true,
      });
    } else {
      confirmDone(result.value.poll ? "Nachricht mit Umfrage veröffentlicht." : "Nachricht veröffentlicht.");
    }
  };

  const togglePin = async (m: Message) => {
    const result = await pin.run(m.id, m.pinned !== 1);
    if (!result.ok) notify(`„${m.title}“ konnte nicht ${m.pinned === 1 ? "gelöst" : "angepinnt"} werden.`, result.error);
    await messages.reload();
  };

  const removeMessage = async (m: Message) => {
    if (!(await confirm("Nachricht wirklich löschen?"))) return;
    const result = await remove.run(m.id);
    if (!result.ok) notify(`„${m.title}“ konnte nicht gelöscht werden.`, result.error);
    await messages.reload();
  };

  const list = messages.data ?? [];
  const groupList = groups.data ?? [];
  return (
    <>
      <PageHeader
        title={title}
        actions={
          <Button size="sm" onClick={openCompose}>
            <Plus />
            Neue Nachricht
          </Button>
        }
      />
      <div className="flex flex-col gap-3 p-6">
        {messages.error && <InlineNotice title="Die Nachrichten konnten nicht geladen werden." error={messages.error} />}
        {groups.error && <InlineNotice title="Die Gruppen konnten nicht geladen werden." error={groups.error} />}
        {list.length === 0 && !messages.loading && !messages.error ? (
          <EmptyState
            icon={MessageSquare}
            title="Keine Nachrichten"
            description="Erstellen Sie eine Ankündigung für Ihre Vereinsmitglieder."
            action={
              <Button onClick={openCompose}>
                <Plus />
                Nachricht erstellen
              </Button>
            }
          />
        ) : (
          list.map((m) => (
            <MessageCard
              key={m.id}
              message={m}
              onOpen={() => navigate(`/messages/${m.id}`)}
              recipients={recipientsText(m, groupList)}
              onPin={() => void togglePin(m)}
              onDelete={() => void removeMessage(m)}
            />
          ))
        )}
      </div>

      <FormDialog
        open={open}
        onOpenChange={setOpen}
        title="Neue Nachricht"
        className="max-w-2xl"
        error={compose.error ?? problem}
        busy={compose.busy}
        submitLabel="Veröffentlichen"
        busyLabel="Wird veröffentlicht..."
        submitDisabled={!ready}
        onSubmit={() => void send(false)}
        extraActions={
          <Button
            type="button"
            variant="outline"
            disabled={!ready || compose.busy}
            title="Veröffentlicht die Nachricht und öffnet Ihr E-Mail-Programm mit den Empfängern in Blindkopie"
            onClick={() => void send(true)}
          >
            <Mail />
            Per E-Mail senden
          </Button>
        }
      >
        {clubId && (
          <ActingMemberField clubId={clubId} acting={sender} onPick={(member) => setPickedIn({ clubId, member })} label="Absender" board={board} />
        )}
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
        {poll ? (
          <PollFields poll={poll} onChange={setPoll} onRemove={() => setPoll(null)} />
        ) : (
          <div>
            <Button type="button" size="sm" variant="outline" onClick={() => setPoll(EMPTY_POLL)}>
              <BarChart3 />
              Umfrage hinzufügen
            </Button>
          </div>
        )}
      </FormDialog>
      <MailDraftDialog target={mail} onClose={() => setMail(null)} />
    </>
  );
}
