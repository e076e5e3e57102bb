import { useCallback, useEffect, useRef, useState } from "react";
import { explainError, type ActionKind, type ExplainedError } from "../lib/errors";

export type ActionResult<R> = { ok: true; value: R } | { ok: false; error: ExplainedError };

export interface Action<A extends unknown[], R> {
  /** Runs the action; never throws: the result says whether it worked. */
  run: (...args: A) => Promise<ActionResult<R>>;
  /** True while at least one run is under way. */
  busy: boolean;
  /** The explained failure of the last run; cleared when a run starts. */
  error: ExplainedError | null;
  clearError: () => void;
}

/**
 * Runs a change (save, delete, export …) with a busy flag for its button and an explained error
 * for its dialog. `kind` says what the action is, so that a technical failure is explained for
 * it (deleting a member that is still referred to, a file that is missing …).
 */
export function useAction<A extends unknown[], R>(action: (...args: A) => Promise<R>, kind: ActionKind = "save"): Action<A, R> {
  const [running, setRunning] = useState(0);
  const [error, setError] = useState<ExplainedError | null>(null);
  const actionRef = useRef(action);
  useEffect(() => {
    actionRef.current = action;
  });

  const run = useCallback(
    async (...args: A): Promise<ActionResult<R>> => {
      setRunning((n) => n + 1);
      setError(null);
      try {
        const value = await actionRef.current(...args);
        return { ok: true, value };
      } catch (e) {
        console.error(e);
        const explained = explainError(e, kind);
        setError(explained);
        return { ok: false, error: explained };
      } finally {
        setRunning((n) => n - 1);
      }
    },
    [kind],
  );

  const clearError = useCallback(() => setError(null), []);
  return { run, busy: running > 0, error, clearError };
}
