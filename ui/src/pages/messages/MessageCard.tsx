import { Pin, PinOff, Trash2 } from "lucide-react";
import { type Message } from "../../api/messages";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { formatDateTime } from "../../lib/format";
import { listTypeLabel, typeBadgeVariant } from "./messageLogic";

export function MessageCard({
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
