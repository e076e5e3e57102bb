import { Banknote, BookOpen, FileDown, Paperclip, Plus, Trash2, TrendingDown, TrendingUp } from "lucide-react";
import { useState } from "react";
import {
  copyReceiptFile,
  createCashbookEntry,
  deleteCashbookEntry,
  discardReceiptFile,
  getCashbook,
  getReceiptPath,
  updateCashbookEntry,
  type CashbookEntry,
} from "../../api/cashbook";
import { exportCashbookPdf } from "../../api/reports";
import { getSetting } from "../../api/settings";
import { MemberPicker } from "../../components/member-picker";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { DataTable, type Column } from "../../components/ui/data-table";
import { EmptyState } from "../../components/ui/empty-state";
import { AmountField, DateField, Field, FormDialog } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Select } from "../../components/ui/select";
import { StatCard } from "../../components/ui/stat-card";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { confirm } from "../../lib/bridge";
import { cn } from "../../lib/cn";
import { openFileDialog, openWithDefaultApp, saveFileDialog } from "../../lib/dialogs";
import { errorBoxText, explainError, type ExplainedError } from "../../lib/errors";
import { eurosToCents, formatDate, formatEuro, todayIso } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { notify } from "../../store/notices";
import {
  BOOKING_CATEGORIES,
  DEFAULT_BOOKING_CATEGORY,
  TAX_CATEGORIES_KEY,
  bookingEntry,
  bookingReady,
  cashReportFileName,
  fileNameOf,
  parseTaxCategories,
  yearOptions,
  type BookingForm,
} from "./cashbookLogic";

const currentYear = () => new Date().getFullYear();

/** Stores the receipt, books the entry, and takes the stored receipt back if the entry fails. */
async function book(
  form: BookingForm,
  clubId: string,
  fiscalYear: number,
  cents: number,
  receiptSource: string | null,
) {
  const stored = receiptSource ? await copyReceiptFile(receiptSource) : null;
  try {
    return await createCashbookEntry(bookingEntry(form, clubId, fiscalYear, cents, stored));
  } catch (e) {
    if (stored) {
      // No receipt without its entry; the booking's own failure is the one to show.
      await discardReceiptFile(stored).catch((err: unknown) => {
        console.error("discard_receipt_file:", err);
        notify(
          `Die Belegkopie ${fileNameOf(stored)} konnte nicht wieder entfernt werden und liegt noch im Belegordner.`,
          explainError(err, "delete"),
        );
      });
    }
    throw e;
  }
}

export default function CashbookPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  const [year, setYear] = useState(currentYear);
  const cashbook = useLoad(clubId === null ? null : `${clubId}|${year}`, () => getCashbook(clubId!, year), "get_cashbook");
  const taxSetting = useLoad(clubId, () => getSetting(clubId!, TAX_CATEGORIES_KEY), "get_setting");
  const taxCategories = parseTaxCategories(taxSetting.data);

  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<BookingForm>(() => ({
    entryType: "income",
    date: todayIso(),
    description: "",
    category: DEFAULT_BOOKING_CATEGORY,
    taxCategory: "",
    memberId: "",
  }));
  const [amount, setAmount] = useState("");
  const [receipt, setReceipt] = useState<string | null>(null);
  const [check, setCheck] = useState<string | ExplainedError | null>(null);
  const booking = useAction(book, "save");
  const remove = useAction(deleteCashbookEntry, "deleteCashbookEntry");
  const report = useAction(exportCashbookPdf, "export");
  const mend = useAction((id: string, cents: number) => updateCashbookEntry(id, { amount: cents }), "save");
  const [mending, setMending] = useState<CashbookEntry | null>(null);
  const [mendAmount, setMendAmount] = useState("");
  const [mendCheck, setMendCheck] = useState<string | null>(null);

  const data = cashbook.data;
  const entries = data?.entries ?? [];
  const invalidCount = entries.filter((e) => e.amount_invalid).length;

  const openMend = (e: CashbookEntry) => {
    setMendAmount("");
    setMendCheck(null);
    mend.clearError();
    setMending(e);
  };

  const submitMend = async () => {
    const cents = eurosToCents(mendAmount);
    if (cents === null || cents <= 0) {
      setMendCheck("Bitte einen Betrag über 0,00 € wie 120,50 eingeben.");
      return;
    }
    const r = await mend.run(mending!.id, cents);
    if (!r.ok) return;
    setMending(null);
    await cashbook.reload();
  };

  // A marked amount: what is stored, and the way to correct it.
  const amountCell = (e: CashbookEntry, className: string) =>
    e.amount_invalid ? (
      <span className="inline-flex flex-col items-end gap-1" data-testid="invalid-amount">
        <Badge variant="destructive" title={`Gespeichert ist „${e.stored_amount ?? ""}“`}>
          Betrag ungültig
        </Badge>
        <Button variant="outline" size="sm" onClick={() => openMend(e)} aria-label={`Betrag von Nr. ${e.entry_number} korrigieren`}>
          Korrigieren
        </Button>
      </span>
    ) : (
      <span className={className}>{formatEuro(e.amount)}</span>
    );

  const openDialog = () => {
    setCheck(null);
    booking.clearError();
    setDialogOpen(true);
  };

  const chooseReceipt = async () => {
    try {
      const path = await openFileDialog({ filters: [{ name: "Bilder/PDF", extensions: ["jpg", "jpeg", "png", "pdf"] }] });
      if (path) setReceipt(path);
    } catch (e) {
      setCheck(explainError(e, "openFile"));
    }
  };

  const submit = async () => {
    if (form.description.trim() === "" || amount.trim() === "") return;
    const cents = eurosToCents(amount);
    if (cents === null || cents <= 0) {
      setCheck("Bitte einen Betrag über 0,00 € wie 120,50 eingeben.");
      return;
    }
    setCheck(null);
    const r = await booking.run(form, clubId!, year, cents, receipt);
    if (!r.ok) return;
    setDialogOpen(false);
    setForm((f) => ({ ...f, description: "", taxCategory: "", memberId: "" }));
    setAmount("");
    setReceipt(null);
    await cashbook.reload();
  };

  const exportPdf = async () => {
    let path: string | null;
    try {
      path = await saveFileDialog({ filters: [{ name: "PDF", extensions: ["pdf"] }], defaultPath: cashReportFileName(year) });
    } catch (e) {
      window.alert(errorBoxText("Fehler: ", explainError(e, "export")));
      return;
    }
    if (!path) return;
    const r = await report.run(clubId!, year, path);
    window.alert(r.ok ? "PDF-Kassenbericht wurde erstellt!" : errorBoxText("Fehler: ", r.error));
  };

  const deleteEntry = async (e: CashbookEntry) => {
    if (!(await confirm("Buchung löschen?"))) return;
    const r = await remove.run(e.id);
    if (!r.ok) notify(`Die Buchung Nr. ${e.entry_number} konnte nicht gelöscht werden.`, r.error);
    await cashbook.reload();
  };

  const openReceipt = (entryId: string) => {
    getReceiptPath(entryId)
      .then((path) => openWithDefaultApp(path))
      .catch((err: unknown) => {
      notify("Der Beleg konnte nicht geöffnet werden.", explainError(err, "openFile"));
    });
  };

  const columns: Array<Column<CashbookEntry>> = [
    { id: "number", header: "Nr.", className: "text-muted-foreground tabular-nums", cell: (e) => e.entry_number },
    { id: "date", header: "Datum", className: "whitespace-nowrap", cell: (e) => formatDate(e.date) },
    {
      id: "description",
      header: "Beschreibung",
      cell: (e) => (
        <span className="break-words">
          {e.description}
          {e.member_name && <span className="block text-xs text-muted-foreground">Mitglied: {e.member_name}</span>}
        </span>
      ),
    },
    {
      id: "category",
      header: "Kategorie",
      className: "hidden lg:table-cell",
      cell: (e) => <Badge variant="outline">{e.category}</Badge>,
    },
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
      cell: (e) =>
        e.entry_type === "expense" || (e.amount_invalid && e.entry_type !== "income") ? amountCell(e, "text-red-600 dark:text-red-400") : "",
    },
    {
      id: "receipt",
      header: "Beleg",
      className: "text-center",
      ownClicks: true,
      cell: (e) =>
        e.receipt_path ? (
          <Button
            variant="ghost"
            size="icon"
            aria-label={`Beleg zu Nr. ${e.entry_number} öffnen`}
            title={fileNameOf(e.receipt_path)}
            onClick={() => openReceipt(e.id)}
          >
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
          onClick={() => void deleteEntry(e)}
        >
          <Trash2 />
        </Button>
      ),
    },
  ];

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
              onChange={(e) => setYear(Number(e.target.value))}
              options={yearOptions(currentYear()).map((y) => ({ value: String(y), label: String(y) }))}
            />
            <Button variant="outline" size="sm" onClick={() => void exportPdf()} disabled={report.busy}>
              <FileDown /> <span className="hidden sm:inline">PDF Export</span>
            </Button>
            <Button size="sm" onClick={openDialog}>
              <Plus /> <span className="hidden sm:inline">Neue Buchung</span>
            </Button>
          </>
        }
      />
      <div className="flex flex-col gap-6 p-6">
        {cashbook.error && <InlineNotice title="Das Kassenbuch konnte nicht geladen werden." error={cashbook.error} onRetry={cashbook.reload} />}
        {invalidCount > 0 && (
          <div role="alert" data-testid="invalid-amounts" className="rounded-md border border-destructive/50 bg-destructive/10 px-4 py-3 text-sm text-destructive">
            {invalidCount === 1
              ? "Eine Buchung hat einen ungültigen Betrag. Sie ist markiert und fehlt in den Summen, bis der Betrag korrigiert ist."
              : `${invalidCount} Buchungen haben einen ungültigen Betrag. Sie sind markiert und fehlen in den Summen, bis die Beträge korrigiert sind.`}
          </div>
        )}
        <div className="grid gap-4 md:grid-cols-3">
          <StatCard title="Einnahmen" value={data ? formatEuro(data.total_income) : "–"} icon={TrendingUp} loading={cashbook.loading && !data} />
          <StatCard title="Ausgaben" value={data ? formatEuro(data.total_expense) : "–"} icon={TrendingDown} loading={cashbook.loading && !data} />
          <StatCard title="Kassenstand" value={data ? formatEuro(data.balance) : "–"} icon={Banknote} loading={cashbook.loading && !data} />
        </div>
        {!cashbook.loading && !cashbook.error && entries.length === 0 ? (
          <EmptyState
            icon={BookOpen}
            title="Noch keine Buchungen"
            description={`Erstellen Sie Ihre erste Buchung für das Jahr ${year}.`}
            action={
              <Button onClick={openDialog}>
                <Plus /> Buchung erstellen
              </Button>
            }
          />
        ) : (
          <DataTable
            rows={entries}
            columns={columns}
            rowId={(e) => e.id}
            emptyText="Noch keine Buchungen"
            loading={cashbook.loading}
            failed={!!cashbook.error && !data}
            className="max-h-[40rem]"
            data-testid="cashbook-table"
          />
        )}
      </div>

      <FormDialog
        open={mending !== null}
        onOpenChange={(open) => !open && setMending(null)}
        title="Betrag korrigieren"
        error={mendCheck ?? mend.error}
        busy={mend.busy}
        submitLabel="Speichern"
        busyLabel="Wird gespeichert..."
        submitDisabled={mendAmount.trim() === "" || mend.busy}
        onSubmit={() => void submitMend()}
      >
        {mending && (
          <div className="flex flex-col gap-4">
            <p className="text-sm">
              Buchung Nr. {mending.entry_number} vom {formatDate(mending.date)}: „{mending.description}“. Gespeichert ist „{mending.stored_amount ?? ""}“, kein
              gültiger Betrag.
            </p>
            <Field label="Richtiger Betrag (EUR) *">
              <AmountField value={mendAmount} onChange={setMendAmount} placeholder="120.00" />
            </Field>
          </div>
        )}
      </FormDialog>

      <FormDialog
        open={dialogOpen}
        onOpenChange={setDialogOpen}
        title="Neue Buchung"
        error={check ?? booking.error}
        busy={booking.busy}
        submitLabel="Buchen"
        busyLabel="Wird gebucht..."
        submitDisabled={!bookingReady(form.description, amount, booking.busy)}
        onSubmit={() => void submit()}
      >
        <div className="flex flex-col gap-4">
          <div className="grid grid-cols-2 gap-2" role="group" aria-label="Art der Buchung">
            {(
              [
                ["income", "Einnahme"],
                ["expense", "Ausgabe"],
              ] as const
            ).map(([type, label]) => (
              <Button
                key={type}
                variant={form.entryType === type ? "default" : "outline"}
                aria-pressed={form.entryType === type}
                onClick={() => setForm({ ...form, entryType: type })}
              >
                {label}
              </Button>
            ))}
          </div>
          <Field label="Datum *">
            <DateField value={form.date} onChange={(date) => setForm({ ...form, date })} />
          </Field>
          <Field label="Beschreibung *">
            <Input
              value={form.description}
              placeholder="z.B. Beitragseingang Max Mustermann"
              onChange={(e) => setForm({ ...form, description: e.target.value })}
            />
          </Field>
          <Field label="Kategorie">
            <Select
              value={form.category}
              onChange={(e) => setForm({ ...form, category: e.target.value })}
              options={BOOKING_CATEGORIES.map((c) => ({ value: c, label: c }))}
            />
          </Field>
          {taxCategories.length > 0 && (
            <Field label="Steuerliche Zuordnung">
              <Select value={form.taxCategory} onChange={(e) => setForm({ ...form, taxCategory: e.target.value })}>
                <option value="">– Keine –</option>
                {taxCategories.map((t) => (
                  <option key={t} value={t}>
                    {t}
                  </option>
                ))}
              </Select>
            </Field>
          )}
          <Field label="Betrag (EUR) *">
            <AmountField value={amount} onChange={setAmount} placeholder="120.00" />
          </Field>
          {form.entryType === "income" && (
            <div className="flex flex-col gap-1.5">
              <span className="text-sm font-medium">Mitglied (Spender)</span>
              <MemberPicker
                clubId={clubId!}
                mode="single"
                status="all"
                label="Mitglied (Spender)"
                value={form.memberId ? [form.memberId] : []}
                onChange={(ids) => setForm({ ...form, memberId: ids[0] ?? "" })}
              />
              <p className="text-xs text-muted-foreground">Für die Sammelbestätigung: die Einnahme wird diesem Mitglied zugeordnet.</p>
            </div>
          )}
          <div className="flex flex-col gap-1.5">
            <span className="text-sm font-medium">Beleg (optional)</span>
            <div className="flex min-w-0 items-center gap-3">
              <Button variant="outline" size="sm" onClick={() => void chooseReceipt()}>
                <Paperclip /> Datei auswählen
              </Button>
              {receipt && (
                <span className={cn("max-w-[200px] truncate text-sm text-muted-foreground")} title={receipt} data-testid="receipt-name">
                  {fileNameOf(receipt)}
                </span>
              )}
            </div>
          </div>
        </div>
      </FormDialog>
    </>
  );
}
