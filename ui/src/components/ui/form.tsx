import { cloneElement, isValidElement, useId, type FormEvent, type InputHTMLAttributes, type ReactElement, type ReactNode } from "react";
import { cn } from "../../lib/cn";
import type { ExplainedError } from "../../lib/errors";
import { eurosToCents, formatEuro } from "../../lib/format";
import { Button } from "./button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "./dialog";
import { Input } from "./input";
import { Label } from "./label";
import { ErrorLine } from "./notice";

/**
 * A caption above one control, with an optional hint below. The control gets the caption's id,
 * so a click on the caption focuses it and screen readers name it.
 */
export function Field({
  label,
  hint,
  hintTone = "muted",
  className,
  children,
}: {
  label: string;
  hint?: ReactNode;
  hintTone?: "muted" | "warning";
  className?: string;
  children: ReactElement<{ id?: string; "aria-describedby"?: string }>;
}) {
  const id = useId();
  const hintId = `${id}-hint`;
  const control = isValidElement(children)
    ? cloneElement(children, { id: children.props.id ?? id, "aria-describedby": hint ? hintId : undefined })
    : children;
  return (
    <div className={cn("flex min-w-0 flex-col gap-1.5", className)}>
      <Label htmlFor={children.props.id ?? id}>{label}</Label>
      {control}
      {hint && (
        <p
          id={hintId}
          className={cn("text-xs", hintTone === "warning" ? "text-amber-700 dark:text-amber-400" : "text-muted-foreground")}
        >
          {hint}
        </p>
      )}
    </div>
  );
}

export interface FormDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description?: string;
  /** Validation text or the explained failure of the command; shown above the buttons. */
  error: ExplainedError | string | null;
  busy: boolean;
  submitLabel: string;
  /** The submit button's text while busy, e.g. "Wird gespeichert...". */
  busyLabel: string;
  submitDisabled?: boolean;
  onSubmit: () => void;
  /** Width and height classes of the dialog box, e.g. "max-w-2xl". */
  className?: string;
  /** Further buttons between "Abbrechen" and the submit button. */
  extraActions?: ReactNode;
  children: ReactNode;
}

/** A modal form: fields, the red error line, "Abbrechen" and the submit button. */
export function FormDialog({
  open,
  onOpenChange,
  title,
  description,
  error,
  busy,
  submitLabel,
  busyLabel,
  submitDisabled = false,
  onSubmit,
  className,
  extraActions,
  children,
}: FormDialogProps) {
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!busy && !submitDisabled) onSubmit();
  };
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className={className}>
        <form onSubmit={submit} className="flex min-w-0 flex-col gap-4" noValidate>
          <DialogHeader>
            <DialogTitle>{title}</DialogTitle>
            <DialogDescription className={description ? undefined : "sr-only"}>{description ?? title}</DialogDescription>
          </DialogHeader>
          {children}
          <ErrorLine error={error} />
          <DialogFooter>
            <Button variant="outline" onClick={() => onOpenChange(false)}>
              Abbrechen
            </Button>
            {extraActions}
            <Button type="submit" disabled={busy || submitDisabled}>
              {busy ? busyLabel : submitLabel}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

type TextInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type"> & {
  value: string;
  onChange: (value: string) => void;
};

/** A date field holding "YYYY-MM-DD" text ("" when empty). */
export function DateField({ value, onChange, ...props }: TextInputProps) {
  return <Input type="date" value={value} onChange={(e) => onChange(e.target.value)} {...props} />;
}

/** A number field holding the typed text, so that an empty field stays empty. */
export function NumberField({ value, onChange, ...props }: TextInputProps) {
  return <Input type="number" inputMode="decimal" value={value} onChange={(e) => onChange(e.target.value)} {...props} />;
}

/** A checkbox with its label to the right, for a yes/no choice in a form. */
export function CheckboxField({
  checked,
  onChange,
  children,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  children: ReactNode;
}) {
  return (
    <label className="flex items-center gap-2 text-sm">
      <input type="checkbox" className="h-4 w-4" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      {children}
    </label>
  );
}

/**
 * A euro amount as typed: "120,50" and "120.50" both work. Read it with `eurosToCents`. Below
 * the field the amount as understood is shown, or a hint when it is no amount.
 */
export function AmountField({ value, onChange, className, ...props }: TextInputProps) {
  const cents = eurosToCents(value);
  return (
    <div className="flex flex-col gap-1">
      <div className="relative">
        <Input
          type="text"
          inputMode="decimal"
          autoComplete="off"
          value={value}
          onChange={(e) => onChange(e.target.value)}
          className={cn("pr-8", className)}
          {...props}
        />
        <span className="pointer-events-none absolute right-3 top-1/2 -translate-y-1/2 text-sm text-muted-foreground">€</span>
      </div>
      {value.trim() !== "" && (
        <span className={cn("text-xs", cents === null ? "text-destructive" : "text-muted-foreground")} data-testid="amount-preview">
          {cents === null ? "Bitte einen Betrag wie 120,50 eingeben." : `= ${formatEuro(cents)}`}
        </span>
      )}
    </div>
  );
}
