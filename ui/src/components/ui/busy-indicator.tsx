import { useEffect, useState } from "react";
import { onPendingCalls, pendingCalls } from "../../lib/pendingCalls";
import { cancelRunningTask, hostProgressInDialog, useProgressInDialog, useTaskProgress } from "../../store/progress";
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
  const inDialog = useProgressInDialog();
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
  // An open dialog shows the progress itself: the page below it is out of reach.
  if (progress) return inDialog ? null : <ProgressPanel {...progress} className="fixed right-3 top-3 z-50 w-80" />;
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

/**
 * The progress inside an open dialog (the fee run, the bank statement): a modal dialog takes the
 * page below it out of reach, so the dialog shows the bar and "Abbrechen" itself while it is open.
 */
export function DialogProgress() {
  const progress = useTaskProgress();
  useEffect(() => hostProgressInDialog(), []);
  return progress ? <ProgressPanel {...progress} className="w-full" /> : null;
}

function ProgressPanel({
  label,
  done,
  total,
  cancellable,
  cancelling,
  className,
}: {
  label: string;
  done: number;
  total: number;
  cancellable: boolean;
  cancelling: boolean;
  className: string;
}) {
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="task-progress"
      className={`${className} flex flex-col gap-2 rounded-md border bg-background px-3 py-2 text-sm shadow`}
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
