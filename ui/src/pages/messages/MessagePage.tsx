import { votesText } from "./messageLogic";
import { ArrowLeft, BarChart3, Eye, Mail, MessageSquare, Pin, PinOff, SendHorizontal, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router-dom";
import { listGroups } from "../../api/groups";
import {
  createComment,
  deleteMessage,
  getMessage,
  getMessageReadCount,
  getPollsForMessage,
  listComments,
  markMessageRead,
  pinMessage,
  voteOnPoll,
  type Poll,
} from "../../api/messages";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { FullSpinner } from "../../components/ui/spinner";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { explainError, isNotFound } from "../../lib/errors";
import { formatDate, todayIso } from "../../lib/format";
import { messageTypeLabel } from "../../lib/labels";
import type { PickedMember } from "../../components/member-picker";
import { notify } from "../../store/notices";
import { useBoardMember } from "../../hooks/useBoardMember";
import { ActingMemberField } from "./ActingMember";
import { MailDraftDialog, type MailDraftTarget } from "./MailDraftDialog";
import { pollResults, recipientsText, typeBadgeVariant } from "./messageLogic";

function PollCard({ poll, disabled, onVote }: { poll: Poll; disabled: boolean; onVote: (optionId: string) => void }) {
  const results = pollResults(poll.options.map((o) => o.vote_count));
  // The closing day still counts; from the day after, the poll only shows its result.
  const closesOn = poll.closes_at ? poll.closes_at.slice(0, 10) : null;
  const closed = closesOn !== null && closesOn < todayIso();
  return (
    <Card data-testid="poll">
      <CardHeader className="pb-3">
        <CardTitle className="flex items-center gap-2 text-base">
          <BarChart3 className="h-4 w-4 shrink-0 text-muted-foreground" aria-hidden="true" />
          <span className="min-w-0 break-words">{poll.question}</span>
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        {poll.options.map((o, i) => {
          const r = results.options[i];
          return (
            <button
              key={o.id}
              type="button"
              disabled={disabled || closed}
              onClick={() => onVote(o.id)}
              className="relative flex w-full items-center gap-3 overflow-hidden rounded-md border px-3 py-2 text-left text-sm transition-colors hover:bg-accent/50 disabled:cursor-not-allowed disabled:opacity-60"
            >
              <span className="absolute inset-y-0 left-0 bg-primary/15" style={{ width: `${r.share}%` }} aria-hidden="true" />
              <span className="relative min-w-0 flex-1 break-words">{o.label}</span>
              <span className="relative shrink-0 tabular-nums text-muted-foreground">{`${votesText(r.votes)} (${r.percent}%)`}</span>
            </button>
          );
        })}
        <p className="text-xs text-muted-foreground">
          {`${votesText(results.total)} insgesamt`}
          {poll.multiple_choice && " | Mehrfachauswahl möglich"}
        </p>
        {closesOn && (
          <p className="text-xs text-muted-foreground" data-testid="poll-closes">
            {closed ? `Abstimmung beendet am ${formatDate(closesOn)}` : `Abstimmung bis ${formatDate(closesOn)}`}
          </p>
        )}
      </CardContent>
    </Card>
  );
}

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
  const [text, setText] = useState("");
  const [deleteOpen, setDeleteOpen] = useState(false);
  const pin = useAction(pinMessage);
  const vote = useAction(voteOnPoll);
  const comment = useAction(createComment);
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

  const sendComment = async () => {
    if (text.trim() === "" || !actor || comment.busy) return;
    const result = await comment.run(m.id, actor, text);
    if (!result.ok) return notify("Der Kommentar konnte nicht gespeichert werden.", result.error);
    setText("");
    await comments.reload();
  };

  const confirmDelete = async () => {
    const result = await remove.run(m.id);
    if (!result.ok) return notify("Die Nachricht konnte nicht gelöscht werden.", result.error);
    navigate("/messages");
  };

  const commentList = comments.data ?? [];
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

        <Card>
          <CardHeader className="pb-3">
            <CardTitle className="flex items-center gap-2 text-base">
              <MessageSquare className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
              {`Kommentare (${commentList.length})`}
            </CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            {commentList.length > 0 && (
              <ul className="flex flex-col gap-3" data-testid="comments">
                {commentList.map((c) => (
                  <li key={c.id} className="flex flex-col gap-1 border-b pb-3 last:border-b-0">
                    <div className="flex items-center justify-between gap-2 text-sm">
                      <span className="min-w-0 truncate font-medium">{c.author_name}</span>
                      <span className="shrink-0 text-xs text-muted-foreground">{formatDate(c.created_at)}</span>
                    </div>
                    <p className="whitespace-pre-line break-words text-sm">{c.content}</p>
                  </li>
                ))}
              </ul>
            )}
            <form
              className="flex gap-2"
              onSubmit={(e) => {
                e.preventDefault();
                void sendComment();
              }}
            >
              <Input
                value={text}
                onChange={(e) => setText(e.target.value)}
                placeholder="Kommentar schreiben..."
                aria-label="Kommentar"
                disabled={!actor}
              />
              <Button type="submit" size="icon" aria-label="Kommentar senden" disabled={!actor || text.trim() === "" || comment.busy}>
                <SendHorizontal />
              </Button>
            </form>
          </CardContent>
        </Card>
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
