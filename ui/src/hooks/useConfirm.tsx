import { useCallback, useRef, useState, type ReactNode } from "react";
import { ConfirmDialog } from "../components/ui/confirm-dialog";

/** A question before an action: the title asks, the description says what will happen and to how
 * many records, the button names the action. */
export interface Question {
  title: string;
  description: string;
  confirmLabel: string;
  variant?: "default" | "destructive";
}

/**
 * The shared confirmation dialog for actions that first work out what they will do (read the
 * selection, count the items) and then ask: `await ask(question)` opens the screen's
 * `ConfirmDialog` and resolves true when the user clicks the action's button, false when the
 * dialog is closed any other way (Abbrechen, Escape, a click beside it). The screen renders
 * `dialog` once.
 */
export function useConfirm(): { ask: (question: Question) => Promise<boolean>; dialog: ReactNode } {
  const [question, setQuestion] = useState<Question | null>(null);
  const answer = useRef<((yes: boolean) => void) | null>(null);

  const settle = useCallback((yes: boolean) => {
    const resolve = answer.current;
    answer.current = null;
    setQuestion(null);
    resolve?.(yes);
  }, []);

  const ask = useCallback((next: Question) => {
    // A question still open is declined: only one can be on screen.
    answer.current?.(false);
    return new Promise<boolean>((resolve) => {
      answer.current = resolve;
      setQuestion(next);
    });
  }, []);

  const dialog = (
    <ConfirmDialog
      open={question !== null}
      // The confirm button closes the dialog before it confirms: the "no" waits a turn, so that a
      // "yes" in the same click comes first.
      onOpenChange={(open) => {
        if (!open) queueMicrotask(() => settle(false));
      }}
      title={question?.title ?? ""}
      description={question?.description ?? ""}
      confirmLabel={question?.confirmLabel}
      variant={question?.variant}
      onConfirm={() => settle(true)}
    />
  );
  return { ask, dialog };
}
