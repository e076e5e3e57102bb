import type { ExplainedError } from "./errors";

// Failures that happen away from any dialog (a link that would not open, a bridge call that
// failed in the background). The transport reports them here; the application's entry point
// hands them to the notices in the corner, so that lib/ knows nothing of screen state.
type FailureSink = (title: string, error: ExplainedError) => void;

let pending: Array<[string, ExplainedError]> = [];
let sink: FailureSink | null = null;

/** Sends every failure, and those reported before, to `next`. */
export function setFailureSink(next: FailureSink): void {
  sink = next;
  for (const [title, error] of pending) next(title, error);
  pending = [];
}

/** Reports a failure to the user (kept until the entry point has set where they go). */
export function reportFailure(title: string, error: ExplainedError): void {
  if (sink) sink(title, error);
  else pending.push([title, error]);
}
