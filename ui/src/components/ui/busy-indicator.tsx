import { useEffect, useState } from "react";
import { onPendingCalls, pendingCalls } from "../../lib/pendingCalls";

/** Calls that answer within this time show nothing; longer ones show the indicator. */
export const BUSY_DELAY_MS = 150;

/**
 * A small spinner in the top corner while any call to the program has been running for more than
 * 150 ms, so a long list or import never looks like a frozen window.
 */
export function BusyIndicator() {
  const [busy, setBusy] = useState(false);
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
