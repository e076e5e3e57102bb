import { ChevronLeft, ChevronRight } from "lucide-react";
import { formatCount } from "../../lib/format";
import { Button } from "./button";

/** The pages of a list the program hands out a page at a time: which rows are shown and
 * buttons to the page before and after. Nothing shows while everything fits on one page. */
export function Pager({
  offset,
  pageSize,
  total,
  onOffsetChange,
}: {
  offset: number;
  pageSize: number;
  total: number;
  onOffsetChange: (offset: number) => void;
}) {
  if (total <= pageSize && offset === 0) return null;
  const first = Math.min(offset + 1, total);
  const last = Math.min(offset + pageSize, total);
  const page = Math.floor(offset / pageSize) + 1;
  const pages = Math.max(1, Math.ceil(total / pageSize));
  return (
    <nav className="flex items-center justify-end gap-2 text-sm" aria-label="Seiten" data-testid="pager">
      <span className="text-muted-foreground" data-testid="pager-range">
        {`${formatCount(first)}–${formatCount(last)} von ${formatCount(total)} (Seite ${formatCount(page)} von ${formatCount(pages)})`}
      </span>
      <Button
        variant="outline"
        size="sm"
        aria-label="Vorherige Seite"
        disabled={offset === 0}
        onClick={() => onOffsetChange(Math.max(0, Math.min(offset, total) - pageSize))}
      >
        <ChevronLeft aria-hidden="true" />
      </Button>
      <Button
        variant="outline"
        size="sm"
        aria-label="Nächste Seite"
        disabled={offset + pageSize >= total}
        onClick={() => onOffsetChange(offset + pageSize)}
      >
        <ChevronRight aria-hidden="true" />
      </Button>
    </nav>
  );
}
