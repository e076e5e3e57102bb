import { MessageSquare, SendHorizontal } from "lucide-react";
import { useState } from "react";
import { createComment, type Comment } from "../../api/messages";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { Input } from "../../components/ui/input";
import { useAction } from "../../hooks/useAction";
import { formatDate } from "../../lib/format";
import { notify } from "../../store/notices";

/** A message's comments and the field for a new one, written as `actor` (none: no writing). */
export function CommentsCard({
  messageId,
  actor,
  comments: commentList,
  onSaved,
}: {
  messageId: string;
  actor: string;
  comments: readonly Comment[];
  onSaved: () => Promise<void>;
}) {
  const [text, setText] = useState("");
  const comment = useAction(createComment);

  const sendComment = async () => {
    if (text.trim() === "" || !actor || comment.busy) return;
    const result = await comment.run(messageId, actor, text);
    if (!result.ok) return notify("Der Kommentar konnte nicht gespeichert werden.", result.error);
    setText("");
    await onSaved();
  };

  return (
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
  );
}
