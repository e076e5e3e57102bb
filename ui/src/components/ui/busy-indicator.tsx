import { useEffect, useState } from "react";
import { onPendingCalls, pendingCalls } from "../../lib/pendingCalls";
import { cancelRunningTask, useTaskProgress } from "../../store/progress";
import { Button } from "./button";

/** Calls that answer within this time show nothing; longer ones show the indicator. */
export const BUSY_DELAY_MS = 150;

/**
 * A small spinner in the top corner while any call to the program has been running for more than
 * 150 ms, so a long list or import never looks like a frozen window. A long call that reports its
 * progress (store/progress.ts) shows a bar with what is being done instead, and "Abbrechen" where
 * the work can stop without leaving anything half done.
 */
export function BusyIndicator() {
  const [busy, setBusy] = useState(false);
  const progress = useTaskProgress();
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const update = (pending: number) => {
      if (pending > 0) {
        timer ??= setTimeout(() => setBusy(true), BUSY_DELAY_MS);
      } else {
        if (timer !== undefined) clearTimeout(timer);
        timer = undefined;
        setBusy(false);
      }
    };
    update(pendingCalls());
    const stop = onPendingCalls(update);
    return () => {
      stop();
      if (timer !== undefined) clearTimeout(timer);
    };
  }, []);
  if (progress) return <ProgressPanel label={progress.label} done={progress.done} total={progress.total} cancellable={progress.cancellable} cancelling={progress.cancelling} />;
  if (!busy) return null;
  return (
    <div
      role="status"
      aria-live="polite"
      aria-label="Bitte warten"
      data-testid="busy-indicator"
      className="pointer-events-none fixed right-3 top-3 z-50 flex items-center gap-2 rounded-md bg-background/90 px-3 py-1.5 text-sm shadow"
    >
      <span className="h-4 w-4 animate-spin rounded-full border-2 border-primary/25 border-t-primary" />
      Bitte warten …
    </div>
  );
}

function ProgressPanel({
  label,
  done,
  total,
  cancellable,
  cancelling,
}: {
  label: string;
  done: number;
  total: number;
  cancellable: boolean;
  cancelling: boolean;
}) {
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="task-progress"
      data-task-progress=""
      // Above an open dialog (whose overlay takes z-50 and the page's pointer): the fee run and
      // the bank statement run from dialogs, and their "Abbrechen" must be reachable.
      className="pointer-events-auto fixed right-3 top-3 z-[60] flex w-80 flex-col gap-2 rounded-md border bg-background px-3 py-2 text-sm shadow"
    >
      <span data-testid="task-progress-label">{cancelling ? "Wird abgebrochen …" : label}</span>
      <progress className="h-2 w-full" max={Math.max(total, 1)} value={total > 0 ? done : undefined} aria-label={label} />
      {cancellable && (
        <Button variant="outline" size="sm" className="self-end" disabled={cancelling} onClick={() => void cancelRunningTask()}>
          Abbrechen
        </Button>
      )}
    </div>
  );
}
