import { Check } from "lucide-react";
import { cn } from "../lib/cn";
import { Button } from "./ui/button";
import { pickerDetail, pickerName, type PickerMember } from "./memberPickerRows";

/** One row of the member picker: a tick box (round for a single choice), name, number and birth date. */
export function PickerOption({
  id,
  member: m,
  multiple,
  selected: isSelected,
  active,
  onPick,
}: {
  id: string;
  member: PickerMember;
  multiple: boolean;
  selected: boolean;
  active: boolean;
  onPick: () => void;
}) {
  return (
    <div
      id={id}
      role="option"
      aria-selected={isSelected}
      onMouseDown={(e) => e.preventDefault()}
      onClick={onPick}
      className={cn("flex cursor-pointer items-center gap-2 px-3 py-1.5 text-sm", active && "bg-muted", isSelected && "font-medium")}
    >
      <span
        aria-hidden="true"
        className={cn(
          "flex h-4 w-4 flex-none items-center justify-center border",
          multiple ? "rounded-sm" : "rounded-full",
          isSelected ? "border-primary bg-primary text-primary-foreground" : "border-input",
        )}
      >
        {isSelected && <Check className="h-3 w-3" />}
      </span>
      <span className="min-w-0 flex-1 truncate" title={pickerName(m)}>
        {pickerName(m)}
      </span>
      <span className="flex-none text-xs text-muted-foreground">{pickerDetail(m)}</span>
    </div>
  );
}

/** How many are chosen, with "Alle der Gruppe auswählen" (when a group is filtered) and "Auswahl leeren". */
export function SelectionBar({
  count,
  onWholeGroup,
  wholeGroupDisabled,
  onClear,
}: {
  count: number;
  onWholeGroup: (() => void) | null;
  wholeGroupDisabled: boolean;
  onClear: () => void;
}) {
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm">
      <span data-testid="picker-count" aria-live="polite">
        {count} ausgewählt
      </span>
      {onWholeGroup && (
        <Button type="button" size="sm" variant="outline" disabled={wholeGroupDisabled} onClick={onWholeGroup}>
          Alle der Gruppe auswählen
        </Button>
      )}
      {count > 0 && (
        <Button type="button" size="sm" variant="ghost" onClick={onClear}>
          Auswahl leeren
        </Button>
      )}
    </div>
  );
}
