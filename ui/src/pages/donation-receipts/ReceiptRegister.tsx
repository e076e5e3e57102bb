import { Copy, Search, Trash2 } from "lucide-react";
import { useMemo, useState } from "react";
import { deleteDonationReceipt, exportDonationReceiptDuplicate, listDonationReceipts, type DonationReceiptRecord } from "../../api/donationReceipts";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { DataTable } from "../../components/ui/data-table";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { useConfirm } from "../../hooks/useConfirm";
import { useFileChoice } from "../../hooks/useFileChoice";
import { useLoad } from "../../hooks/useLoad";
import { saveFileDialog } from "../../lib/dialogs";
import { errorBoxText } from "../../lib/errors";
import { formatDate, formatEuro, todayIso } from "../../lib/format";
import { duplicateFileName, receiptKindLabel, receiptMatches, receiptPeriod, recentYears } from "./donationLogic";

/** The register of issued receipts: search, year filter, duplicates. `version` changes after every issue. */
export function ReceiptRegister({ clubId, version }: { clubId: string; version: number }) {
  const years = useMemo(() => recentYears(todayIso()), []);
  const [year, setYear] = useState("");
  const [query, setQuery] = useState("");
  const receipts = useLoad(`${clubId}|${year}|${version}`, () => listDonationReceipts(clubId, year ? Number(year) : null), "list_donation_receipts");
  const duplicate = useAction(exportDonationReceiptDuplicate, "export");
  const choosePath = useFileChoice(saveFileDialog);
  const remove = useAction(deleteDonationReceipt, "delete");
  const question = useConfirm();

  const writeDuplicate = async (r: DonationReceiptRecord) => {
    const path = await choosePath({ filters: [{ name: "PDF", extensions: ["pdf"] }], defaultPath: duplicateFileName(r) });
    if (!path) return;
    const done = await duplicate.run(r.id, path);
    window.alert(done.ok ? `Duplikat von ${r.number} wurde gespeichert.` : errorBoxText("Fehler: ", done.error));
  };

  const deleteReceipt = async (r: DonationReceiptRecord) => {
    const ok = await question.ask({
      title: `Zuwendungsbestätigung ${r.number} (${r.donor_name}, ${formatEuro(r.amount)}) aus dem Register löschen?`,
      description: "Die gespeicherte Kopie wird ebenfalls gelöscht; die Nummer wird nicht erneut vergeben.",
      confirmLabel: "Löschen",
      variant: "destructive",
    });
    if (!ok) return;
    const done = await remove.run(r.id);
    if (!done.ok) window.alert(errorBoxText("Fehler: ", done.error));
    await receipts.reload();
  };

  return (
    <Card data-testid="receipt-register">
      <CardHeader>
        <CardTitle>Ausgestellte Zuwendungsbestätigungen</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {receipts.error && <InlineNotice title="Das Register konnte nicht geladen werden." error={receipts.error} />}
        <div className="flex flex-wrap items-center gap-2">
          <div className="relative min-w-[12rem] flex-1">
            <Search className="absolute left-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" aria-hidden="true" />
            <Input value={query} onChange={(e) => setQuery(e.target.value)} placeholder="Nummer oder Name suchen..." aria-label="Register durchsuchen" className="pl-8" />
          </div>
          <Select
            value={year}
            onChange={(e) => setYear(e.target.value)}
            aria-label="Jahr"
            className="w-36"
            options={[{ value: "", label: "Alle Jahre" }, ...years.map((y) => ({ value: String(y), label: String(y) }))]}
          />
        </div>
        <DataTable
          rows={receipts.data ?? []}
          loading={receipts.loading}
          filter={(r) => receiptMatches(r, query)}
          rowId={(r) => r.id}
          emptyText={query || year ? "Keine Zuwendungsbestätigungen gefunden." : "Noch keine Zuwendungsbestätigungen ausgestellt."}
          className="h-96"
          columns={[
            { id: "number", header: "Nummer", cell: (r) => r.number, sortValue: (r) => r.number },
            { id: "donor", header: "Zuwendender", cell: (r) => r.donor_name, sortValue: (r) => r.donor_name },
            { id: "kind", header: "Art", cell: (r) => receiptKindLabel(r.kind) },
            { id: "period", header: "Zuwendung", cell: (r) => receiptPeriod(r) },
            { id: "amount", header: "Betrag", cell: (r) => formatEuro(r.amount), className: "text-right" },
            { id: "issued", header: "Ausgestellt", cell: (r) => formatDate(r.issue_date), sortValue: (r) => r.issue_date },
            {
              id: "actions",
              header: "Aktionen",
              ownClicks: true,
              cell: (r) => (
                <div className="flex justify-end gap-1">
                  <Button variant="ghost" size="sm" onClick={() => void writeDuplicate(r)} aria-label={`Duplikat ${r.number}`}>
                    <Copy aria-hidden="true" /> Duplikat
                  </Button>
                  <Button
                    variant="ghost"
                    size="icon"
                    className="text-destructive hover:text-destructive"
                    onClick={() => void deleteReceipt(r)}
                    aria-label={`${r.number} löschen`}
                  >
                    <Trash2 aria-hidden="true" />
                  </Button>
                </div>
              ),
            },
          ]}
          initialSort={{ column: "number", direction: "desc" }}
        />
      </CardContent>
      {question.dialog}
    </Card>
  );
}
