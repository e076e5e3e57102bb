import { BarChart3, Mail, MessageSquare, Plus } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router-dom";
import { listGroups } from "../../api/groups";
import { deleteMessage, listMessages, pinMessage, publishMessage, type Message } from "../../api/messages";
import type { PickedMember } from "../../components/member-picker";
import { Button } from "../../components/ui/button";
import { EmptyState } from "../../components/ui/empty-state";
import { FormDialog } from "../../components/ui/form";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { useAction } from "../../hooks/useAction";
import { useConfirm } from "../../hooks/useConfirm";
import { useLoad } from "../../hooks/useLoad";
import { todayIso } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { confirmDone, notify } from "../../store/notices";
import { useBoardMember } from "../../hooks/useBoardMember";
import { ActingMemberField } from "./ActingMember";
import { MailDraftDialog, type MailDraftTarget } from "./MailDraftDialog";
import { EMPTY_POLL, composeRecord, pollProblem, pollRecord, type ComposeForm, type PollForm, recipientsText } from "./messageLogic";
import { MessageCard } from "./MessageCard";
import { PollFields } from "./PollFields";
import { ComposeFields } from "./ComposeFields";

const EMPTY_FORM: ComposeForm = { authorId: "", title: "", content: "", messageType: "announcement", targetType: "all", groupId: "" };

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
  const question = useConfirm();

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
    const asked = {
      title: "Nachricht wirklich löschen?",
      description: `„${m.title}“ wird unwiderruflich gelöscht, inkl. aller Kommentare und Abstimmungen.`,
      confirmLabel: "Endgültig löschen",
      variant: "destructive" as const,
    };
    if (!(await question.ask(asked))) return;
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
        <ComposeFields form={form} setForm={setForm} groups={groupList} />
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
      {question.dialog}
    </>
  );
}
