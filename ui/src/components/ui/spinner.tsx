import { cn } from "../../lib/cn";

export function Spinner({ className }: { className?: string }) {
  return (
    <div
      role="status"
      aria-label="Wird geladen"
      className={cn("h-8 w-8 animate-spin rounded-full border-4 border-primary/25 border-t-primary", className)}
    />
  );
}

/** Fills its area with the spinner; used while a record or the whole interface is loading. */
export function FullSpinner({ text }: { text?: string }) {
  return (
    <div className="flex h-full w-full flex-col items-center justify-center gap-3">
      <Spinner />
      {text && <p className="text-sm text-muted-foreground">{text}</p>}
    </div>
  );
}
