import { votesText } from "./messageLogic";
import { BarChart3 } from "lucide-react";
import { type Poll } from "../../api/messages";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { formatDate, todayIso } from "../../lib/format";
import { pollResults } from "./messageLogic";

export function PollCard({ poll, disabled, onVote }: { poll: Poll; disabled: boolean; onVote: (optionId: string) => void }) {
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
