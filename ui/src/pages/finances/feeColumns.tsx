// The columns of the fee list. Their ids are the orders the program knows, so a click on a
// heading sorts every page, not just the one in view.
import { Check, RotateCcw, Trash2, XCircle } from "lucide-react";
import type { MemberFeeDetail } from "../../api/fees";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import type { Column } from "../../components/ui/data-table";
import { formatDate, formatEuro } from "../../lib/format";
import { canReset, feeStatusBadge, isPartPaid, isSelectable, openAmount, reminderText } from "./feeLogic";

export interface FeeRowActions {
  pay: (f: MemberFeeDetail) => void;
  waive: (f: MemberFeeDetail) => void;
  reset: (f: MemberFeeDetail) => void;
  remove: (f: MemberFeeDetail) => void;
}

// With a server order the sort value only marks the column as sortable.
const byServer = () => "";

export function feeColumns(act: FeeRowActions): Array<Column<MemberFeeDetail>> {
  return [
    { id: "member_name", header: "Mitglied", cell: (f) => f.member_name, sortValue: byServer },
    // Narrower windows leave out the columns that repeat what the category cards say, so that
    // the actions at the right are never cut off.
    { id: "category_name", header: "Kategorie", className: "hidden lg:table-cell", cell: (f) => f.category_name, sortValue: byServer },
    {
      id: "period_start",
      header: "Zeitraum",
      className: "hidden 2xl:table-cell",
      cell: (f) => (
        <span className="whitespace-nowrap text-xs text-muted-foreground">
          {formatDate(f.period_start)} – {formatDate(f.period_end)}
        </span>
      ),
      sortValue: byServer,
    },
    {
      id: "amount",
      header: "Betrag",
      className: "text-right whitespace-nowrap tabular-nums",
      cell: (f) =>
        isPartPaid(f) ? (
          <span data-testid="part-paid">
            {formatEuro(f.amount)}
            <span className="block text-xs text-amber-700 dark:text-amber-400">offen {formatEuro(openAmount(f))}</span>
          </span>
        ) : (
          formatEuro(f.amount)
        ),
      sortValue: byServer,
    },
    { id: "due_date", header: "Fällig", className: "hidden whitespace-nowrap lg:table-cell", cell: (f) => formatDate(f.due_date), sortValue: byServer },
    {
      id: "status",
      header: "Status",
      sortValue: byServer,
      cell: (f) => {
        const b = feeStatusBadge(f.status);
        return (
          <Badge variant={b.variant} data-testid="fee-status">
            {b.label}
          </Badge>
        );
      },
    },
    {
      id: "reminder_count",
      header: "Mahnung",
      className: "hidden text-center lg:table-cell",
      cell: (f) => <span className="text-xs text-orange-600 dark:text-orange-400">{reminderText(f.reminder_count)}</span>,
      sortValue: byServer,
    },
    {
      id: "actions",
      header: "Aktionen",
      className: "text-right",
      ownClicks: true,
      cell: (f) => (
        <div className="flex justify-end gap-1">
          {isSelectable(f) && (
            <>
              <Button variant="ghost" size="sm" onClick={() => act.pay(f)} title="Zahlung erfassen">
                <Check /> <span className="sr-only 2xl:not-sr-only">Bezahlt</span>
              </Button>
              <Button variant="ghost" size="sm" onClick={() => act.waive(f)} title="Beitrag erlassen">
                <XCircle /> <span className="sr-only 2xl:not-sr-only">Erlassen</span>
              </Button>
            </>
          )}
          {canReset(f) && (
            <Button variant="ghost" size="sm" onClick={() => act.reset(f)} title="Wieder auf offen setzen">
              <RotateCcw /> <span className="sr-only 2xl:not-sr-only">Zurücksetzen</span>
            </Button>
          )}
          <Button
            variant="ghost"
            size="icon"
            className="text-destructive hover:text-destructive"
            aria-label={`Beitrag von ${f.member_name} löschen`}
            onClick={() => act.remove(f)}
          >
            <Trash2 />
          </Button>
        </div>
      ),
    },
  ];
}
