// The preview of a statement: one row per entry with a checkbox, the proposal and its reason.
// A click on a row chooses it for the assignment below the table.
import type { BankEntryProposal } from "../../api/bankStatements";
import { Badge } from "../../components/ui/badge";
import { DataTable, type Column } from "../../components/ui/data-table";
import { cn } from "../../lib/cn";
import { formatDate, formatEuro } from "../../lib/format";
import { sortableNumber } from "../../lib/table";
import { canBook, kindLabel, type Choices } from "./bankStatementLogic";

export function BankEntriesTable({
  entries,
  choices,
  onToggle,
  onFocus,
}: {
  entries: readonly BankEntryProposal[];
  choices: Choices;
  onToggle: (checked: Set<string>) => void;
  onFocus: (key: string) => void;
}) {
  const checked = new Set(Object.keys(choices).filter((k) => choices[k].checked));
  const columns: Column<BankEntryProposal>[] = [
    { id: "date", header: "Buchung", cell: (e) => formatDate(e.booking_date), sortValue: (e) => e.booking_date, width: "6.5rem" },
    {
      id: "amount",
      header: "Betrag",
      cell: (e) => <span className={cn("tabular-nums", e.amount < 0 && "text-destructive")}>{formatEuro(e.amount)}</span>,
      sortValue: (e) => sortableNumber(e.amount),
      className: "text-right",
      width: "7rem",
    },
    {
      id: "party",
      header: "Gegenseite / Verwendungszweck",
      cell: (e) => (
        <div className="min-w-0">
          <p className="truncate font-medium" title={e.counterparty_name}>
            {e.counterparty_name || "–"}
          </p>
          <p className="truncate text-xs text-muted-foreground" title={e.purpose}>
            {e.purpose}
          </p>
        </div>
      ),
      sortValue: (e) => e.counterparty_name,
    },
    {
      id: "proposal",
      header: "Vorschlag",
      cell: (e) => (
        <div className="min-w-0">
          <Badge variant={e.certain ? "default" : "secondary"}>{kindLabel(e.kind)}</Badge>
          {e.member_name && <span className="ml-2 text-sm">{e.member_name}</span>}
          <p className="text-xs text-muted-foreground" title={e.reason}>
            {e.reason}
          </p>
        </div>
      ),
      sortValue: (e) => kindLabel(e.kind),
    },
  ];
  return (
    <DataTable
      rows={entries}
      columns={columns}
      rowId={(e) => e.key}
      selection={{ selected: checked, onChange: onToggle }}
      selectable={canBook}
      rowLabel={(e) => `${formatDate(e.booking_date)} ${formatEuro(e.amount)} ${e.counterparty_name}`}
      onRowClick={(e) => onFocus(e.key)}
      emptyText="Der Kontoauszug enthält keine Buchungen."
      className="max-h-[22rem]"
      data-testid="bank-entries"
    />
  );
}
