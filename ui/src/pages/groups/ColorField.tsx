import { cn } from "../../lib/cn";

/** A colour picker with the chosen colour's text beside it. */
export function ColorField({
  value,
  onChange,
  id,
  wide = false,
  ...rest
}: {
  value: string;
  onChange: (value: string) => void;
  id?: string;
  wide?: boolean;
  "aria-describedby"?: string;
}) {
  return (
    <div className="flex items-center gap-3">
      <input
        id={id}
        type="color"
        value={value}
        onChange={(e) => onChange(e.target.value)}
        className={cn("h-10 cursor-pointer rounded-md border border-input bg-background p-1", wide ? "w-20" : "w-10")}
        {...rest}
      />
      <span className="font-mono text-sm text-muted-foreground" data-testid="color-text">
        {value}
      </span>
    </div>
  );
}
