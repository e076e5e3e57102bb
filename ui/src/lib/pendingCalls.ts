// How many calls to the program are under way, for the busy indicator. The transport reports
// each call's start and end; screens subscribe without the transport knowing them.

type Listener = (pending: number) => void;

let pending = 0;
const listeners = new Set<Listener>();

function publish(): void {
  for (const listener of listeners) listener(pending);
}

export function callStarted(): void {
  pending += 1;
  publish();
}

export function callEnded(): void {
  pending = Math.max(0, pending - 1);
  publish();
}

export function pendingCalls(): number {
  return pending;
}

/** Calls `listener` on every change; returns the function that stops it. */
export function onPendingCalls(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
