import { AlertTriangle, CheckCircle2, RotateCw, X } from "lucide-react";
import { cn } from "../../lib/cn";
import type { ExplainedError } from "../../lib/errors";
import { dismissNotice, useNotices } from "../../store/notices";

/** The German explanation and, when there is one, the program's own text in small print. */
export function ErrorDetail({ error }: { error: ExplainedError }) {
  return (
    <>
      <span className="block">{error.message}</span>
      {error.detail && (
        <span className="mt-0.5 block text-xs opacity-80" data-testid="error-detail">
          Meldung des Programms: {error.detail}
        </span>
      )}
    </>
  );
}

/** The error line of a form, above its buttons. */
export function ErrorLine({ error, className }: { error: ExplainedError | string | null; className?: string }) {
  if (!error) return null;
  const explained = typeof error === "string" ? { message: error, detail: null } : error;
  return (
    <p role="alert" className={cn("text-sm text-destructive", className)} data-testid="form-error">
      <ErrorDetail error={explained} />
    </p>
  );
}

/** A dismissable notice inside a screen, for a failed load. */
export function InlineNotice({
  title,
  error,
  onDismiss,
  onRetry,
  className,
}: {
  title: string;
  error: ExplainedError;
  onDismiss?: () => void;
  /** Loads again: shows the button "Erneut versuchen". */
  onRetry?: () => void;
  className?: string;
}) {
  return (
    <div
      role="alert"
      data-testid="notice"
      className={cn(
        "flex items-start gap-3 rounded-md border border-destructive/40 bg-destructive/5 px-3 py-2 text-sm text-foreground",
        className,
      )}
    >
      <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0 text-destructive" aria-hidden="true" />
      <div className="min-w-0 flex-1 break-words">
        <span className="block font-medium">{title}</span>
        <span className="text-muted-foreground">
          <ErrorDetail error={error} />
        </span>
        {onRetry && (
          <button
            type="button"
            onClick={onRetry}
            className="mt-1.5 inline-flex items-center gap-1 rounded-sm text-sm font-medium text-primary underline-offset-4 hover:underline focus:outline-none focus:ring-2 focus:ring-ring"
          >
            <RotateCw className="h-3.5 w-3.5" aria-hidden="true" />
            Erneut versuchen
          </button>
        )}
      </div>
      {onDismiss && (
        <button
          type="button"
          aria-label="Hinweis schließen"
          onClick={onDismiss}
          className="rounded-sm opacity-70 hover:opacity-100 focus:outline-none focus:ring-2 focus:ring-ring"
        >
          <X className="h-4 w-4" />
        </button>
      )}
    </div>
  );
}

/** A confirmation in the corner: the action is done. */
function DoneNotice({ title, onDismiss }: { title: string; onDismiss: () => void }) {
  return (
    <div
      role="status"
      data-testid="done-notice"
      className="flex items-start gap-3 rounded-md border border-green-600/40 bg-background px-3 py-2 text-sm text-foreground shadow-lg"
    >
      <CheckCircle2 className="mt-0.5 h-4 w-4 shrink-0 text-green-600" aria-hidden="true" />
      <span className="min-w-0 flex-1 break-words font-medium">{title}</span>
      <button
        type="button"
        aria-label="Hinweis schließen"
        onClick={onDismiss}
        className="rounded-sm opacity-70 hover:opacity-100 focus:outline-none focus:ring-2 focus:ring-ring"
      >
        <X className="h-4 w-4" />
      </button>
    </div>
  );
}

/** The corner where `notify` shows its notices; placed once in the frame. */
export function NoticeArea() {
  const list = useNotices();
  if (list.length === 0) return null;
  return (
    <div className="fixed bottom-4 right-4 z-40 flex w-[min(26rem,calc(100vw-2rem))] flex-col gap-2" aria-live="polite">
      {list.map((n) =>
        n.error ? (
          <InlineNotice
            key={n.id}
            title={n.title}
            error={n.error}
            onDismiss={() => dismissNotice(n.id)}
            className="bg-background shadow-lg"
          />
        ) : n.done ? (
          <DoneNotice key={n.id} title={n.title} onDismiss={() => dismissNotice(n.id)} />
        ) : (
          <div
            key={n.id}
            role="status"
            data-testid="info-notice"
            className="flex items-center gap-3 rounded-md border bg-background px-3 py-2 text-sm shadow-lg"
          >
            <span className="min-w-0 flex-1 break-words">{n.title}</span>
            {n.action && (
              <button
                type="button"
                className="rounded-md border px-2 py-1 text-sm font-medium hover:bg-accent focus:outline-none focus-visible:ring-2 focus-visible:ring-ring"
                onClick={() => {
                  dismissNotice(n.id);
                  n.action!.run();
                }}
              >
                {n.action.label}
              </button>
            )}
            <button
              type="button"
              aria-label="Hinweis schließen"
              onClick={() => dismissNotice(n.id)}
              className="rounded-sm opacity-70 hover:opacity-100 focus:outline-none focus:ring-2 focus:ring-ring"
            >
              <X className="h-4 w-4" />
            </button>
          </div>
        ),
      )}
    </div>
  );
}
