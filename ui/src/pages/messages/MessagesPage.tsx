import { MessageSquare, Pin, PinOff, Plus, Trash2 } from "lucide-react";
import { useMemo, useState } from "react";
import { useNavigate } from "react-router-dom";
import { listGroups } from "../../api/groups";
import { listMembers } from "../../api/members";
import { createMessage, deleteMessage, listMessages, pinMessage, type Message } from "../../api/messages";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { EmptyState } from "../../components/ui/empty-state";
import { Field, FormDialog } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Select } from "../../components/ui/select";
import { Textarea } from "../../components/ui/textarea";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { confirm } from "../../lib/bridge";
import { formatDateTime } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { notify } from "../../store/notices";
import {
  MESSAGE_TYPE_OPTIONS,
  RECIPIENT_OPTIONS,
  activeMembers,
  composeRecord,
  defaultSenderId,
  listTypeLabel,
  typeBadgeVariant,
  type ComposeForm,
  recipientsText,
} from "./messageLogic";
import { NO_ACTIVE_MEMBERS, SenderSelect } from "./SenderSelect";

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

export default function MessagesPage() {
  const title = useRouteTitle();
  const navigate = useNavigate();
  const clubId = useAppState((s) => s.currentClubId);
  const messages = useLoad(clubId, () => listMessages(clubId!), "list_messages");
  const groups = useLoad(clubId, () => listGroups(clubId!), "list_groups");
  const members = useLoad(clubId, () => listMembers(clubId!, {}), "list_members");
  const senders = useMemo(() => activeMembers(members.data ?? []), [members.data]);

  const [open, setOpen] = useState(false);
  const [form, setForm] = useState<ComposeForm>(EMPTY_FORM);
  // The picked sender while it is still an active member; otherwise the preselection.
  const authorId = senders.some((m) => m.id === form.authorId) ? form.authorId : defaultSenderId(senders);
  const compose = useAction(createMessage);
  const pin = useAction(pinMessage);
  const remove = useAction(deleteMessage, "deleteMessage");

  const set = <K extends keyof ComposeForm>(key: K, value: ComposeForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const openCompose = () => {
    compose.clearError();
    setOpen(true);
  };
  const ready = form.title.trim() !== "" && form.content.trim() !== "" && authorId !== "";

  const send = async () => {
    if (!clubId || !ready) return;
    const result = await compose.run(composeRecord(clubId, { ...form, authorId }));
    if (!result.ok) return;
    messages.setData((list) => [result.value, ...(list ?? [])]);
    setForm((f) => ({ ...f, title: "", content: "" }));
    setOpen(false);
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
        {members.error && <InlineNotice title="Die Mitglieder konnten nicht geladen werden." error={members.error} />}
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
        error={compose.error}
        busy={compose.busy}
        submitLabel="Veröffentlichen"
        busyLabel="Wird veröffentlicht..."
        submitDisabled={!ready}
        onSubmit={send}
      >
        {members.data && senders.length === 0 ? (
          <p className="text-sm text-amber-700 dark:text-amber-400" role="note">
            {NO_ACTIVE_MEMBERS}
          </p>
        ) : (
          <Field label="Absender">
            <SenderSelect members={senders} value={authorId} onChange={(v) => set("authorId", v)} />
          </Field>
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
      </FormDialog>
    </>
  );
}
