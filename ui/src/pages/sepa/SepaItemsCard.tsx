import { AlertTriangle, FileDown } from "lucide-react";
import type { SepaCandidate } from "../../api/sepa";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { DataTable, type Column } from "../../components/ui/data-table";
import { CheckboxField } from "../../components/ui/form";
import { formatEuro } from "../../lib/format";
import { allSelected, exportedLabel, mandateState, nameLabel, repeatWarning, selectionSummary, withoutMandate } from "./sepaLogic";

interface Props {
  items: SepaCandidate[];
  fresh: SepaCandidate[];
  exported: SepaCandidate[];
  selection: Set<string>;
  onSelection: (next: Set<string>) => void;
  allowRepeat: boolean;
  onAllowRepeat: (allow: boolean) => void;
  exportDisabled: boolean;
  busy: boolean;
  onExport: () => void;
}

const memberLabel = (c: SepaCandidate) => nameLabel(c);

/**
 * The open fee items: those not yet in a file (offered, "Alle auswählen" takes them all) and,
 * apart, those a registered file already holds. Each row shows whether the member has an IBAN and
 * a mandate, so the treasurer sees before the export who will be passed over.
 */
export function SepaItemsCard(p: Props) {
  const columns = (withFile: boolean): Array<Column<SepaCandidate>> => [
    { id: "member", header: "Mitglied", cell: memberLabel, sortValue: memberLabel },
    {
      id: "mandate",
      header: withFile ? "Mandat / Datei" : "Mandat",
      cell: (c) => {
        const m = mandateState(c);
        return (
          <div className="flex flex-col gap-0.5 text-sm">
            {m.ok ? <span>{m.text}</span> : <Badge variant="warning">{m.text}</Badge>}
            {withFile && <span className="text-muted-foreground">{exportedLabel(c)}</span>}
          </div>
        );
      },
    },
    { id: "amount", header: "Betrag", className: "text-right whitespace-nowrap tabular-nums", cell: (c) => formatEuro(c.amount) },
    { id: "due", header: "Fällig", className: "whitespace-nowrap", cell: (c) => c.due_date, sortValue: (c) => c.due_date },
  ];
  const selected = p.items.filter((c) => p.selection.has(c.id));
  const everyFresh = allSelected(p.fresh, p.selection);
  const warning = repeatWarning(selected);
  const missing = withoutMandate(selected);
  const selectFresh = () => {
    const next = new Set([...p.selection].filter((id) => !p.fresh.some((c) => c.id === id)));
    if (!everyFresh) for (const c of p.fresh) next.add(c.id);
    p.onSelection(next);
  };

  return (
    <Card>
      <CardHeader className="flex-row items-center justify-between gap-3 space-y-0">
        <CardTitle>Offene Beiträge ({p.fresh.length})</CardTitle>
        <Button variant="outline" size="sm" onClick={selectFresh} disabled={p.fresh.length === 0}>
          {everyFresh ? "Keine auswählen" : "Alle auswählen"}
        </Button>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <DataTable
          rows={p.fresh}
          columns={columns(false)}
          rowId={(c) => c.id}
          selection={{ selected: p.selection, onChange: p.onSelection }}
          rowLabel={memberLabel}
          emptyText="Keine offenen Beiträge, die noch in keiner Lastschriftdatei stehen."
          className="max-h-[28rem]"
          data-testid="sepa-table"
        />
        {p.exported.length > 0 && (
          <div className="flex flex-col gap-2" data-testid="sepa-exported">
            <h3 className="text-sm font-medium">Bereits in einer Lastschriftdatei ({p.exported.length})</h3>
            <DataTable
              rows={p.exported}
              columns={columns(true)}
              rowId={(c) => c.id}
              selection={{ selected: p.selection, onChange: p.onSelection }}
              rowLabel={memberLabel}
              emptyText=""
              className="max-h-[20rem]"
            />
          </div>
        )}
        {missing.length > 0 && (
          <p className="text-sm text-amber-700 dark:text-amber-400" data-testid="sepa-missing-mandates">
            Ohne IBAN oder SEPA-Mandat, daher nicht in der Datei: {missing.join(", ")}
          </p>
        )}
        {warning && (
          <div className="flex flex-col gap-2 rounded-md border border-amber-300 p-3 text-sm" role="alert" data-testid="sepa-repeat-warning">
            <p className="flex items-start gap-2">
              <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0 text-amber-600" aria-hidden="true" />
              {warning}
            </p>
            <CheckboxField checked={p.allowRepeat} onChange={p.onAllowRepeat}>
              Trotzdem erneut in eine Lastschriftdatei aufnehmen
            </CheckboxField>
          </div>
        )}
        <div className="flex flex-wrap items-center justify-between gap-3">
          <span className="text-sm text-muted-foreground" data-testid="sepa-summary">
            {selectionSummary(p.items, p.selection)}
          </span>
          <Button onClick={p.onExport} disabled={p.exportDisabled}>
            <FileDown /> {p.busy ? "Wird exportiert..." : "SEPA-XML exportieren"}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
