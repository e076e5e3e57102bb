import { FileText, Undo2 } from "lucide-react";
import { useState } from "react";
import { cancelSepaFile, type SepaFile } from "../../api/sepa";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";
import { DataTable, type Column } from "../../components/ui/data-table";
import { useAction } from "../../hooks/useAction";
import { messageBox } from "../../lib/dialogs";
import { formatDate, formatDateTime, formatEuro } from "../../lib/format";
import { notify } from "../../store/notices";
import { fileBaseName } from "./sepaLogic";

/**
 * The register of written direct-debit files. A file that never reached the bank can be cancelled
 * after a question; its fee items are then offered again like items never exported.
 */
export function SepaFilesCard({ clubId, files, onChanged }: { clubId: string; files: SepaFile[]; onChanged: () => void }) {
  const [asking, setAsking] = useState<SepaFile | null>(null);
  const cancel = useAction((id: string) => cancelSepaFile(clubId, id), "save");

  const confirmCancel = async (file: SepaFile) => {
    const r = await cancel.run(file.id);
    if (!r.ok) {
      notify("Die Lastschriftdatei konnte nicht storniert werden.", r.error);
      return;
    }
    onChanged();
    await messageBox(`Lastschriftdatei storniert: ${r.value} Beiträge sind wieder frei.`);
  };

  const columns: Array<Column<SepaFile>> = [
    { id: "created", header: "Erstellt", className: "whitespace-nowrap", cell: (f) => formatDateTime(f.created_at) },
    { id: "collection", header: "Einzug", className: "whitespace-nowrap", cell: (f) => formatDate(f.collection_date) },
    { id: "count", header: "Anzahl", className: "text-right tabular-nums", cell: (f) => f.transaction_count },
    { id: "sum", header: "Summe", className: "text-right whitespace-nowrap tabular-nums", cell: (f) => formatEuro(f.total_amount) },
    { id: "file", header: "Datei", className: "break-all", cell: (f) => <span title={f.file_name}>{fileBaseName(f.file_name)}</span> },
    {
      id: "actions",
      header: "",
      className: "text-right",
      cell: (f) =>
        f.cancelled_at ? (
          <Badge variant="outline">storniert am {formatDate(f.cancelled_at)}</Badge>
        ) : (
          <Button variant="ghost" size="sm" onClick={() => setAsking(f)} disabled={cancel.busy}>
            <Undo2 /> Datei stornieren (nicht bei der Bank eingereicht)
          </Button>
        ),
    },
  ];

  return (
    <Card data-testid="sepa-files">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <FileText className="h-5 w-5" aria-hidden="true" />
          Lastschriftdateien ({files.length})
        </CardTitle>
      </CardHeader>
      <CardContent>
        <DataTable rows={files} columns={columns} rowId={(f) => f.id} emptyText="Noch keine Lastschriftdatei geschrieben." />
      </CardContent>
      <ConfirmDialog
        open={asking !== null}
        onOpenChange={(open) => !open && setAsking(null)}
        title="Lastschriftdatei stornieren?"
        description={
          asking
            ? `Die Datei „${fileBaseName(asking.file_name)}“ vom ${formatDate(asking.created_at)} mit ${asking.transaction_count} ` +
              `Beiträgen (${formatEuro(asking.total_amount)}) wird als nicht eingereicht vermerkt; ihre Beiträge können dann ` +
              `neu eingezogen werden. Nur stornieren, wenn die Datei NICHT bei der Bank eingereicht wurde – sonst werden die ` +
              `Mitglieder doppelt belastet.`
            : ""
        }
        confirmLabel="Datei stornieren"
        variant="destructive"
        onConfirm={() => {
          if (asking) void confirmCancel(asking);
        }}
      />
    </Card>
  );
}
