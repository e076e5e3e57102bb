import { Banknote, BookOpen, FileDown, Plus, TrendingDown, TrendingUp } from "lucide-react";
import { useState } from "react";
import { deleteCashbookEntry, getReceiptPath, type CashbookEntry } from "../../api/cashbook";
import { exportCashbookPdf } from "../../api/reports";
import { getSetting } from "../../api/settings";
import { Button } from "../../components/ui/button";
import { DataTable } from "../../components/ui/data-table";
import { EmptyState } from "../../components/ui/empty-state";
import { SearchField } from "../../components/ui/search-field";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Pager } from "../../components/ui/pager";
import { Select } from "../../components/ui/select";
import { StatCard } from "../../components/ui/stat-card";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { confirm } from "../../lib/bridge";
import { openWithDefaultApp, saveFileDialog } from "../../lib/dialogs";
import { errorBoxText, explainError } from "../../lib/errors";
import { formatEuro } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { notify } from "../../store/notices";
import { BookingDialog } from "./BookingDialog";
import { cashbookColumns } from "./cashbookColumns";
import { ENTRY_TYPE_FILTERS, TAX_CATEGORIES_KEY, cashReportFileName, invalidAmountsText, parseTaxCategories, yearOptions } from "./cashbookLogic";
import { MendAmountDialog } from "./MendAmountDialog";
import { CASHBOOK_PAGE_SIZE, useCashbookList } from "./useCashbookList";
import { withProgress } from "../../store/progress";

const currentYear = () => new Date().getFullYear();
const entryId = (e: CashbookEntry) => e.id;

export default function CashbookPage() {
  const clubId = useAppState((s) => s.currentClubId);
  if (!clubId) return null;
  return <Cashbook key={clubId} clubId={clubId} />;
}

function Cashbook({ clubId }: { clubId: string }) {
  const title = useRouteTitle();
  const list = useCashbookList(clubId, currentYear());
  const { year, data } = list;
  const taxSetting = useLoad(clubId, () => getSetting(clubId, TAX_CATEGORIES_KEY), "get_setting");
  const [bookingOpen, setBookingOpen] = useState(false);
  const [mending, setMending] = useState<CashbookEntry | null>(null);
  const remove = useAction(deleteCashbookEntry, "deleteCashbookEntry");
  const report = useAction(
    (club: string, y: number, path: string) => withProgress((taskId) => exportCashbookPdf(club, y, path, taskId)),
    "export",
  );

  const exportPdf = async () => {
    let path: string | null;
    try {
      path = await saveFileDialog({ filters: [{ name: "PDF", extensions: ["pdf"] }], defaultPath: cashReportFileName(year) });
    } catch (e) {
      window.alert(errorBoxText("Fehler: ", explainError(e, "export")));
      return;
    }
    if (!path) return;
    const r = await report.run(clubId, year, path);
    window.alert(r.ok ? "PDF-Kassenbericht wurde erstellt!" : errorBoxText("Fehler: ", r.error));
  };

  const deleteEntry = async (e: CashbookEntry) => {
    if (!(await confirm("Buchung löschen?"))) return;
    const r = await remove.run(e.id);
    if (!r.ok) notify(`Die Buchung Nr. ${e.entry_number} konnte nicht gelöscht werden.`, r.error);
    await list.reload();
  };

  const openReceipt = (e: CashbookEntry) => {
    getReceiptPath(e.id)
      .then((path) => openWithDefaultApp(path))
      .catch((err: unknown) => notify("Der Beleg konnte nicht geöffnet werden.", explainError(err, "openFile")));
  };

  const columns = cashbookColumns({ mend: setMending, openReceipt, remove: (e) => void deleteEntry(e) });
  const invalidText = invalidAmountsText(data?.invalid_count ?? 0);
  const firstLoad = list.loading && !data;
  const yearEmpty = data !== undefined && !list.error && !list.filtered && list.total === 0;
  return (
    <>
      <PageHeader
        title={title}
        actions={
          <>
            <Select
              aria-label="Jahr"
              className="h-9 w-24"
              value={String(year)}
              onChange={(e) => list.setYear(Number(e.target.value))}
              options={yearOptions(currentYear()).map((y) => ({ value: String(y), label: String(y) }))}
            />
            <Button variant="outline" size="sm" onClick={() => void exportPdf()} disabled={report.busy}>
              <FileDown /> <span className="hidden sm:inline">PDF Export</span>
            </Button>
            <Button size="sm" onClick={() => setBookingOpen(true)}>
              <Plus /> <span className="hidden sm:inline">Neue Buchung</span>
            </Button>
          </>
        }
      />
      <div className="flex flex-col gap-6 p-6">
        {list.error && <InlineNotice title="Das Kassenbuch konnte nicht geladen werden." error={list.error} onRetry={list.reload} />}
        {invalidText && (
          <div role="alert" data-testid="invalid-amounts" className="rounded-md border border-destructive/50 bg-destructive/10 px-4 py-3 text-sm text-destructive">
            {invalidText}
          </div>
        )}
        <div className="grid gap-4 md:grid-cols-3">
          <StatCard title="Einnahmen" value={data ? formatEuro(data.total_income) : "–"} icon={TrendingUp} loading={firstLoad} />
          <StatCard title="Ausgaben" value={data ? formatEuro(data.total_expense) : "–"} icon={TrendingDown} loading={firstLoad} />
          <StatCard title="Kassenstand" value={data ? formatEuro(data.balance) : "–"} icon={Banknote} loading={firstLoad} />
        </div>
        {yearEmpty ? (
          <EmptyState
            icon={BookOpen}
            title="Noch keine Buchungen"
            description={`Erstellen Sie Ihre erste Buchung für das Jahr ${year}.`}
            action={
              <Button onClick={() => setBookingOpen(true)}>
                <Plus /> Buchung erstellen
              </Button>
            }
          />
        ) : (
          <section className="flex flex-col gap-3" aria-label="Buchungen">
            <div className="flex flex-wrap items-center gap-2">
              <SearchField label="Buchungen suchen" placeholder="Beschreibung oder Kategorie" value={list.searchInput} onChange={list.setSearchInput} />
              <div className="w-full sm:w-44">
                <Select aria-label="Art" value={list.entryType} onChange={(e) => list.setEntryType(e.target.value)} options={ENTRY_TYPE_FILTERS} />
              </div>
            </div>
            <DataTable
              // Another page or order starts at its top row.
              key={`${list.offset} ${list.sort.column} ${list.sort.direction}`}
              rows={list.rows}
              columns={columns}
              rowId={entryId}
              serverSort={{ sort: list.sort, onChange: list.setSort }}
              emptyText="Keine Buchungen gefunden."
              loading={list.loading}
              failed={!!list.error && !data}
              className="max-h-[40rem]"
              data-testid="cashbook-table"
            />
            <Pager offset={list.offset} pageSize={CASHBOOK_PAGE_SIZE} total={list.total} onOffsetChange={list.setOffset} />
          </section>
        )}
      </div>
      {mending && <MendAmountDialog key={mending.id} entry={mending} onClose={() => setMending(null)} onDone={list.reload} />}
      <BookingDialog
        open={bookingOpen}
        onOpenChange={setBookingOpen}
        clubId={clubId}
        year={year}
        taxCategories={parseTaxCategories(taxSetting.data)}
        onBooked={list.reload}
      />
    </>
  );
}
