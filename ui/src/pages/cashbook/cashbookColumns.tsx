// The columns of the cash book. The ids of the sortable ones are the orders the program knows,
// so a click on a heading sorts the whole year, not just the page in view.
import { Paperclip, Trash2 } from "lucide-react";
import type { CashbookEntry } from "../../api/cashbook";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import type { Column } from "../../components/ui/data-table";
import { formatDate, formatEuro } from "../../lib/format";
import { fileNameOf } from "./cashbookLogic";

export interface EntryActions {
  mend: (e: CashbookEntry) => void;
  openReceipt: (e: CashbookEntry) => void;
  remove: (e: CashbookEntry) => void;
}

// With a server order the sort value only marks the column as sortable.
const byServer = () => "";

export function cashbookColumns(act: EntryActions): Array<Column<CashbookEntry>> {
  // A marked amount: what is stored, and the way to correct it.
  const amountCell = (e: CashbookEntry, className: string) =>
    e.amount_invalid ? (
      <span className="inline-flex flex-col items-end gap-1" data-testid="invalid-amount">
        <Badge variant="destructive" title={`Gespeichert ist „${e.stored_amount ?? ""}“`}>
          Betrag ungültig
        </Badge>
        <Button variant="outline" size="sm" onClick={() => act.mend(e)} aria-label={`Betrag von Nr. ${e.entry_number} korrigieren`}>
          Korrigieren
        </Button>
      </span>
    ) : (
      <span className={className}>{formatEuro(e.amount)}</span>
    );
  return [
    { id: "entry_number", header: "Nr.", className: "text-muted-foreground tabular-nums", cell: (e) => e.entry_number, sortValue: byServer },
    { id: "date", header: "Datum", className: "whitespace-nowrap", cell: (e) => formatDate(e.date), sortValue: byServer },
    {
      id: "description",
      header: "Beschreibung",
      sortValue: byServer,
      cell: (e) => (
        // A long word may break anywhere, so the sort arrows never push the amounts out of view.
        <span className="wrap-anywhere">
          {e.description}
          {e.member_name && <span className="block text-xs text-muted-foreground">Mitglied: {e.member_name}</span>}
        </span>
      ),
    },
    { id: "category", header: "Kategorie", className: "hidden lg:table-cell", sortValue: byServer, cell: (e) => <Badge variant="outline">{e.category}</Badge> },
    {
      id: "income",
      header: "Einnahme",
      className: "text-right whitespace-nowrap tabular-nums",
      ownClicks: true,
      cell: (e) => (e.entry_type === "income" ? amountCell(e, "text-green-600 dark:text-green-400") : ""),
    },
    {
      id: "expense",
      header: "Ausgabe",
      className: "text-right whitespace-nowrap tabular-nums",
      ownClicks: true,
      cell: (e) => (e.entry_type === "expense" || (e.amount_invalid && e.entry_type !== "income") ? amountCell(e, "text-red-600 dark:text-red-400") : ""),
    },
    {
      id: "receipt",
      header: "Beleg",
      className: "text-center",
      ownClicks: true,
      cell: (e) =>
        e.receipt_path ? (
          <Button variant="ghost" size="icon" aria-label={`Beleg zu Nr. ${e.entry_number} öffnen`} title={fileNameOf(e.receipt_path)} onClick={() => act.openReceipt(e)}>
            <Paperclip />
          </Button>
        ) : null,
    },
    {
      id: "actions",
      header: "Aktionen",
      className: "text-right",
      ownClicks: true,
      cell: (e) => (
        <Button
          variant="ghost"
          size="icon"
          className="text-destructive hover:text-destructive"
          aria-label={`Buchung Nr. ${e.entry_number} löschen`}
          onClick={() => act.remove(e)}
        >
          <Trash2 />
        </Button>
      ),
    },
  ];
}
