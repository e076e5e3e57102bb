import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";

export interface DetailRowProps {
  label: string;
  value: ReactNode;
  icon?: LucideIcon;
}

export function DetailRow({ label, value, icon: Icon }: DetailRowProps) {
  const empty = value === null || value === undefined || value === "";
  return (
    <div className="flex items-center gap-2 text-sm">
      {Icon && <Icon className="h-4 w-4 shrink-0 text-muted-foreground" aria-hidden="true" />}
      <span>
        <span className="text-muted-foreground">{label}: </span>
        {empty ? <span className="text-muted-foreground">–</span> : value}
      </span>
    </div>
  );
}
