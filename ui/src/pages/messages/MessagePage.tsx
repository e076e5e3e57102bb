import { ArrowLeft, Eye, Mail, Pin, PinOff, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router-dom";
import { listGroups } from "../../api/groups";
import { deleteMessage, getMessage, getMessageReadCount, getPollsForMessage, listComments, markMessageRead, pinMessage, voteOnPoll } from "../../api/messages";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { FullSpinner } from "../../components/ui/spinner";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { explainError, isNotFound } from "../../lib/errors";
import { formatDate } from "../../lib/format";
import { messageTypeLabel } from "../../lib/labels";
import type { PickedMember } from "../../components/member-picker";
import { notify } from "../../store/notices";
import { useBoardMember } from "../../hooks/useBoardMember";
import { ActingMemberField } from "./ActingMember";
import { MailDraftDialog, type MailDraftTarget } from "./MailDraftDialog";
import { recipientsText, typeBadgeVariant } from "./messageLogic";
import { PollCard } from "./PollCard";
import { CommentsCard } from "./CommentsCard";

export default function MessagePage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const message = useLoad(id, () => getMessage(id), "get_message");
  const polls = useLoad(id, () => getPollsForMessage(id), "get_polls_for_message");
  const comments = useLoad(id, () => listComments(id), "list_comments");
  const readCount = useLoad(id, () => getMessageReadCount(id), "get_message_read_count");
  const clubId = message.data?.club_id ?? null;
  const board = useBoardMember(clubId);
  const groups = useLoad(clubId, () => listGroups(clubId!), "list_groups");

  // The member picked here, else the club's board member; nobody when neither is set.
  const [picked, setPicked] = useState<PickedMember | null>(null);
  const acting = picked ?? board.data?.member ?? null;
  const actor = acting?.id ?? "";
  const [mail, setMail] = useState<MailDraftTarget | null>(null);

  // Opening the message marks it read for the member the program acts as (once per member).
  const marked = useRef(new Set<string>());
  const messageId = message.data?.id;
  const reloadReadCount = readCount.reload;
  useEffect(() => {
    if (!messageId || !actor) return;
    const key = `${messageId}|${actor}`;
    if (marked.current.has(key)) return;
    marked.current.add(key);
    markMessageRead(messageId, actor).then(
      () => reloadReadCount(),
      (e: unknown) => notify("Die Nachricht konnte nicht als gelesen vermerkt werden.", explainError(e, "save")),
    );
  }, [messageId, actor, reloadReadCount]);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const pin = useAction(pinMessage);
  const vote = useAction(voteOnPoll);
  const remove = useAction(deleteMessage, "deleteMessage");

  const m = message.data;
  if (!m) {
    const back = (
      <Button size="sm" variant="outline" onClick={() => navigate("/messages")}>
        <ArrowLeft />
        Zurück
      </Button>
    );
    if (isNotFound(message.error)) {
      return (
        <>
          <PageHeader title="Nachricht" actions={back} />
          <p className="p-6 text-sm text-muted-foreground">Nachricht nicht gefunden.</p>
        </>
      );
    }
    if (message.error) {
      return (
        <>
          <PageHeader title="Nachricht" actions={back} />
          <div className="p-6">
            <InlineNotice title="Die Nachricht konnte nicht geladen werden." error={message.error} />
          </div>
        </>
      );
    }
    return <FullSpinner />;
  }

  const pinned = m.pinned !== 0;
  const togglePin = async () => {
    const result = await pin.run(m.id, !pinned);
    if (!result.ok) return notify(pinned ? "Die Nachricht konnte nicht gelöst werden." : "Die Nachricht konnte nicht angepinnt werden.", result.error);
    message.setData((cur) => (cur ? { ...cur, pinned: pinned ? 0 : 1 } : cur));
  };

  const castVote = async (optionId: string) => {
    if (!actor) return;
    const result = await vote.run(optionId, actor);
    if (!result.ok) return notify("Die Stimme konnte nicht abgegeben werden.", result.error);
    await polls.reload();
  };

  const confirmDelete = async () => {
    const result = await remove.run(m.id);
    if (!result.ok) return notify("Die Nachricht konnte nicht gelöscht werden.", result.error);
    navigate("/messages");
  };

  const sideError = polls.error ?? comments.error ?? readCount.error;
  return (
    <>
      <PageHeader
        title={m.title}
        actions={
          <>
            <Button size="sm" variant="outline" onClick={() => navigate("/messages")}>
              <ArrowLeft />
              Zurück
            </Button>
            <Button
              size="sm"
              variant="outline"
              // A group's name is needed for the draft; until the groups are in, it would read as deleted.
              disabled={m.target_type === "group" && groups.loading}
              onClick={() =>
                setMail({ messageId: m.id, subject: m.title, body: m.content, recipients: recipientsText(m, groups.data ?? []) })
              }
            >
              <Mail />
              Per E-Mail senden
            </Button>
            <Button size="sm" variant="outline" onClick={() => void togglePin()} disabled={pin.busy}>
              {pinned ? <PinOff /> : <Pin />}
              {pinned ? "Lösen" : "Anpinnen"}
            </Button>
            <Button size="sm" variant="destructive" onClick={() => setDeleteOpen(true)}>
              <Trash2 />
              Löschen
            </Button>
          </>
        }
      />
      <div className="flex w-full max-w-[48rem] flex-col gap-4 p-6">
        {sideError && <InlineNotice title="Ein Teil der Nachricht konnte nicht geladen werden." error={sideError} />}
        <Card>
          <CardContent className="flex flex-col gap-4 pt-6">
            <div className="flex flex-wrap items-center gap-2">
              <Badge variant={typeBadgeVariant(m.message_type)}>{messageTypeLabel(m.message_type)}</Badge>
              {pinned && <Badge variant="warning">Angepinnt</Badge>}
              <span className="ml-auto flex items-center gap-3 text-sm text-muted-foreground">
                <span className="flex items-center gap-1.5">
                  <Eye className="h-4 w-4" aria-hidden="true" />
                  {`${readCount.data ?? 0} gelesen`}
                </span>
                <span>{formatDate(m.created_at)}</span>
              </span>
            </div>
            <p data-testid="message-content" className="whitespace-pre-line break-words text-sm">
              {m.content}
            </p>
          </CardContent>
        </Card>

        <Card>
          <CardContent className="pt-6">
            <ActingMemberField
              clubId={m.club_id}
              acting={acting}
              onPick={setPicked}
              label="Abstimmen und kommentieren als"
              board={board}
            />
          </CardContent>
        </Card>

        {(polls.data ?? []).map((p) => (
          <PollCard key={p.id} poll={p} disabled={!actor || vote.busy} onVote={(o) => void castVote(o)} />
        ))}

        <CommentsCard messageId={m.id} actor={actor} comments={comments.data ?? []} onSaved={comments.reload} />
      </div>
      <ConfirmDialog
        open={deleteOpen}
        onOpenChange={setDeleteOpen}
        title="Nachricht löschen?"
        description="Diese Nachricht wird unwiderruflich gelöscht, inkl. aller Kommentare und Abstimmungen."
        confirmLabel="Endgültig löschen"
        variant="destructive"
        onConfirm={confirmDelete}
      />
      <MailDraftDialog target={mail} onClose={() => setMail(null)} />
    </>
  );
}
