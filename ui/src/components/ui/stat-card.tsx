import type { LucideIcon } from "lucide-react";
import { Card } from "./card";

export interface StatCardProps {
  title: string;
  value: string | number;
  description?: string;
  icon: LucideIcon;
  /** While true a grey bar stands in for the value, so that no 0 looks like a real figure. */
  loading?: boolean;
}

// The value's size follows the card's width (a container query), so that six-figure euro
// amounts keep their euro sign on four cards side by side; a value still too long is cut
// with its full text as tooltip.
export function StatCard({ title, value, description, icon: Icon, loading = false }: StatCardProps) {
  const text = String(value);
  return (
    <Card className="@container/card flex items-center gap-3 p-4" data-testid="stat-card">
      {/* A narrow card (three side by side in a small window) leaves out the icon, so that a
          title such as "Beitragskategorien" keeps its whole text. */}
      <div className="hidden h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-primary/10 text-primary @min-[10.5rem]/card:flex">
        <Icon className="h-5 w-5" aria-hidden="true" />
      </div>
      <div className="@container min-w-0 flex-1">
        <p className="truncate text-sm text-muted-foreground" title={title}>
          {title}
        </p>
        {loading ? (
          <div className="my-1.5 h-6 w-20 animate-pulse rounded bg-muted" data-testid="stat-loading" aria-label="Wird geladen" />
        ) : (
          <p
            className="truncate whitespace-nowrap text-base font-bold tabular-nums @min-[8rem]:text-lg @min-[9.5rem]:text-xl @min-[12rem]:text-2xl"
            title={text}
            data-testid="stat-value"
          >
            {text}
          </p>
        )}
        {description && <p className="truncate text-xs text-muted-foreground">{description}</p>}
      </div>
    </Card>
  );
}
