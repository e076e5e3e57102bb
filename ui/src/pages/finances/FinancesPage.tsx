import { AlertTriangle, Bell, CheckCircle, Check, FileUp, Pencil, Play, Plus, RotateCcw, Search, Trash2, Wallet, XCircle } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import {
  createFeeCategory,
  deleteFeeCategory,
  deleteMemberFee,
  exportFeeReminderPdf,
  listFeeCategories,
  listFeeRuns,
  queryMemberFees,
  recordPayment,
  sendFeeReminder,
  updateFeeCategory,
  updateFeeStatus,
  type FeeCategory,
  type FeeRun,
  type MemberFeeDetail,
} from "../../api/fees";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { DataTable, type Column } from "../../components/ui/data-table";
import { AmountField, Field, FormDialog, NumberField } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Select } from "../../components/ui/select";
import { StatCard } from "../../components/ui/stat-card";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { sortableNumber } from "../../lib/table";
import { confirm } from "../../lib/bridge";
import { errorBoxText } from "../../lib/errors";
import { saveFileDialog } from "../../lib/dialogs";
import { eurosToCents, formatDate, formatEuro, todayIso } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { notify } from "../../store/notices";
import {
  INTERVALS,
  STATUS_FILTERS,
  allOpenSelected,
  centsToEuroInput,
  ageRangeText,
  canReset,
  emptyFeesText,
  feeRunMessage,
  feeStatusBadge,
  intervalLabel,
  isPartPaid,
  isSelectable,
  openAmount,
  reminderMessage,
  reminderText,
  selectAllOpen,
  sumByStatus,
} from "./feeLogic";
import { BankStatementDialog } from "./BankStatementDialog";
import { BankStatementsCard } from "./BankStatementsCard";
import { FeeRunDialog } from "./FeeRunDialog";
import { FeeRunsCard } from "./FeeRunsCard";
import { PaymentDialog } from "./PaymentDialog";
import { ResetDialog } from "./ResetDialog";

interface Loaded {
  categories: FeeCategory[];
  fees: MemberFeeDetail[];
  runs: FeeRun[];
}

interface CategoryForm {
  name: string;
  amount: string;
  interval: string;
  /** Age range on 1 January of the run's year; empty = open-ended. */
  ageFrom: string;
  ageTo: string;
}

const EMPTY_FORM: CategoryForm = { name: "", amount: "", interval: "yearly", ageFrom: "", ageTo: "" };

/** A typed age bound: a whole number from 0 to 150, or undefined when the field is empty. */
function readAge(text: string): number | undefined | "bad" {
  if (text.trim() === "") return undefined;
  const n = Number(text);
  return Number.isInteger(n) && n >= 0 && n <= 150 ? n : "bad";
}

/** Checks a category form; returns the cents or the German reason why it cannot be saved. */
function readCategory(
  form: CategoryForm,
): { cents: number; ageFrom: number | undefined; ageTo: number | undefined } | { error: string } {
  if (form.name.trim() === "") return { error: "Bitte einen Namen eingeben." };
  const cents = eurosToCents(form.amount);
  if (cents === null) return { error: "Bitte einen Betrag wie 120,50 eingeben." };
  const ageFrom = readAge(form.ageFrom);
  const ageTo = readAge(form.ageTo);
  if (ageFrom === "bad" || ageTo === "bad") return { error: "Bitte das Alter als ganze Zahl von 0 bis 150 eingeben." };
  if (ageFrom !== undefined && ageTo !== undefined && ageFrom > ageTo) {
    return { error: "„Alter von“ darf nicht größer sein als „Alter bis“." };
  }
  return { cents, ageFrom, ageTo };
}

function CategoryFields({ form, onChange }: { form: CategoryForm; onChange: (f: CategoryForm) => void }) {
  return (
    <div className="flex flex-col gap-4">
      <Field label="Name *">
        <Input
          value={form.name}
          placeholder="z.B. Mitgliedsbeitrag Erwachsene"
          onChange={(e) => onChange({ ...form, name: e.target.value })}
          autoFocus
        />
      </Field>
      <Field label="Betrag (EUR) *">
        <AmountField value={form.amount} placeholder="120.00" onChange={(amount) => onChange({ ...form, amount })} />
      </Field>
      <Field label="Intervall">
        <Select options={INTERVALS} value={form.interval} onChange={(e) => onChange({ ...form, interval: e.target.value })} />
      </Field>
      <div className="grid grid-cols-2 gap-4">
        <Field label="Alter von" hint="am 1. Januar; leer = ohne Grenze">
          <NumberField value={form.ageFrom} min={0} max={150} onChange={(ageFrom) => onChange({ ...form, ageFrom })} />
        </Field>
        <Field label="Alter bis" hint="einschließlich">
          <NumberField value={form.ageTo} min={0} max={150} onChange={(ageTo) => onChange({ ...form, ageTo })} />
        </Field>
      </div>
    </div>
  );
}

export default function FinancesPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  const [statusFilter, setStatusFilter] = useState("");
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [searchInput, setSearchInput] = useState("");
  const [search, setSearch] = useState("");
  const [categoryFilter, setCategoryFilter] = useState("");
  const [yearFilter, setYearFilter] = useState("");
  // Searching runs in the database; a short pause after typing keeps it to one query.
  useEffect(() => {
    const t = window.setTimeout(() => setSearch(searchInput.trim()), 250);
    return () => window.clearTimeout(t);
  }, [searchInput]);
  const key = clubId === null ? null : JSON.stringify([clubId, statusFilter, search, categoryFilter, yearFilter]);
  const loaded = useLoad<Loaded>(
    key,
    async () => {
      const categories = await listFeeCategories(clubId!);
      const year = Number.parseInt(yearFilter, 10);
      const fees = await queryMemberFees(clubId!, {
        statusFilter: statusFilter || null,
        search: search || undefined,
        categoryId: categoryFilter || undefined,
        year: Number.isFinite(year) ? year : undefined,
      });
      const runs = await listFeeRuns(clubId!);
      return { categories, fees, runs };
    },
    "list_member_fees_detailed",
  );
  const categories = loaded.data?.categories ?? [];
  const fees = useMemo(() => loaded.data?.fees ?? [], [loaded.data]);

  const [createOpen, setCreateOpen] = useState(false);
  const [createForm, setCreateForm] = useState<CategoryForm>(EMPTY_FORM);
  const [createCheck, setCreateCheck] = useState<string | null>(null);
  const create = useAction(createFeeCategory, "save");

  const [editId, setEditId] = useState<string | null>(null);
  const [editForm, setEditForm] = useState<CategoryForm>(EMPTY_FORM);
  const [editCheck, setEditCheck] = useState<string | null>(null);
  const edit = useAction(updateFeeCategory, "save");

  const [feeRunOpen, setFeeRunOpen] = useState(false);
  const [statementOpen, setStatementOpen] = useState(false);
  const [statementsVersion, setStatementsVersion] = useState(0);
  const [payFee, setPayFee] = useState<MemberFeeDetail | null>(null);
  const [resetFee, setResetFee] = useState<MemberFeeDetail | null>(null);
  const remind = useAction(sendFeeReminder, "save");
  const writeLetters = useAction(exportFeeReminderPdf, "export");
  const pay = useAction(recordPayment, "save");
  const waive = useAction(updateFeeStatus, "save");
  const removeFee = useAction(deleteMemberFee, "deleteFee");
  const removeCategory = useAction(deleteFeeCategory, "deleteFeeCategory");
  const [bulkBusy, setBulkBusy] = useState(false);

  const selectedCount = selection.size;


  // "Mahnen": first the letters (one PDF, a page per member), then the reminders are counted.
  // A cancelled file dialog changes nothing.
  const sendReminders = async () => {
    const path = await saveFileDialog({
      filters: [{ name: "PDF", extensions: ["pdf"] }],
      defaultPath: `mahnungen-${todayIso()}.pdf`,
    });
    if (!path) return;
    const letters = await writeLetters.run(clubId!, [...selection], path);
    if (!letters.ok) {
      window.alert(errorBoxText("Fehler: ", letters.error));
      return;
    }
    const r = await remind.run([...selection]);
    if (!r.ok) {
      window.alert(errorBoxText("Fehler: ", r.error));
      return;
    }
    window.alert(reminderMessage(r.value));
    setSelection(new Set());
    await loaded.reload();
  };

  // One item after the other; a failure stops the walk, and the items before it stay paid.
  const payAll = async () => {
    setBulkBusy(true);
    try {
      for (const id of selection) {
        const item = fees.find((f) => f.id === id);
        const r = await pay.run(id, item ? openAmount(item) : 0, "transfer");
        if (!r.ok) {
          notify("Die Zahlungen konnten nicht alle verbucht werden.", r.error);
          await loaded.reload();
          return;
        }
      }
      setSelection(new Set());
      await loaded.reload();
    } finally {
      setBulkBusy(false);
    }
  };

  const waiveOne = async (fee: MemberFeeDetail) => {
    const r = await waive.run(fee.id, "waived");
    if (!r.ok) notify(`Der Beitrag von ${fee.member_name} konnte nicht erlassen werden.`, r.error);
    await loaded.reload();
  };

  const deleteOne = async (fee: MemberFeeDetail) => {
    // Payments recorded for the item go with it; the question says so, with the sum.
    const paid = fee.paid_amount ?? 0;
    const question =
      paid > 0
        ? `Beitrag löschen?\n\nFür den Beitrag von ${fee.member_name} sind Zahlungen über ${formatEuro(paid)} vermerkt. Sie werden mit dem Beitrag gelöscht und fehlen danach in den Summen.`
        : "Beitrag löschen?";
    if (!(await confirm(question))) return;
    const r = await removeFee.run(fee.id);
    if (!r.ok) notify(`Der Beitrag von ${fee.member_name} konnte nicht gelöscht werden.`, r.error);
    await loaded.reload();
  };

  const retireCategory = async (c: FeeCategory) => {
    if (!(await confirm("Kategorie deaktivieren? Bestehende Beiträge bleiben erhalten."))) return;
    const r = await removeCategory.run(c.id);
    if (!r.ok) notify(`Die Kategorie „${c.name}“ konnte nicht deaktiviert werden.`, r.error);
    await loaded.reload();
  };

  const submitCreate = async () => {
    const read = readCategory(createForm);
    if ("error" in read) {
      setCreateCheck(read.error);
      return;
    }
    setCreateCheck(null);
    const r = await create.run({
      club_id: clubId!,
      name: createForm.name.trim(),
      amount: read.cents,
      interval: createForm.interval,
      age_from: read.ageFrom,
      age_to: read.ageTo,
    });
    if (!r.ok) return;
    setCreateOpen(false);
    setCreateForm((f) => ({ ...f, name: "", amount: "" }));
    await loaded.reload();
  };

  const openEdit = (c: FeeCategory) => {
    setEditForm({
      name: c.name,
      amount: centsToEuroInput(c.amount),
      interval: c.interval,
      ageFrom: c.age_from === null ? "" : String(c.age_from),
      ageTo: c.age_to === null ? "" : String(c.age_to),
    });
    setEditCheck(null);
    edit.clearError();
    setEditId(c.id);
  };

  const submitEdit = async () => {
    const read = readCategory(editForm);
    if ("error" in read) {
      setEditCheck(read.error);
      return;
    }
    setEditCheck(null);
    const r = await edit.run(editId!, {
      name: editForm.name.trim(),
      amount: read.cents,
      interval: editForm.interval,
      age_from: read.ageFrom,
      age_to: read.ageTo,
    });
    if (!r.ok) return;
    setEditId(null);
    await loaded.reload();
  };

  const columns: Array<Column<MemberFeeDetail>> = [
    { id: "member", header: "Mitglied", cell: (f) => f.member_name, sortValue: (f) => f.member_name },
    // Narrower windows leave out the columns that repeat what the category cards say, so that
    // the actions at the right are never cut off.
    {
      id: "category",
      header: "Kategorie",
      className: "hidden lg:table-cell",
      cell: (f) => f.category_name,
      sortValue: (f) => f.category_name,
    },
    {
      id: "period",
      header: "Zeitraum",
      className: "hidden 2xl:table-cell",
      cell: (f) => (
        <span className="whitespace-nowrap text-xs text-muted-foreground">
          {formatDate(f.period_start)} – {formatDate(f.period_end)}
        </span>
      ),
      sortValue: (f) => f.period_start,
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
      sortValue: (f) => sortableNumber(f.amount),
    },
    { id: "due", header: "Fällig", className: "hidden whitespace-nowrap lg:table-cell", cell: (f) => formatDate(f.due_date), sortValue: (f) => f.due_date },
    {
      id: "status",
      header: "Status",
      sortValue: (f) => feeStatusBadge(f.status).label,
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
      id: "reminders",
      header: "Mahnung",
      className: "hidden text-center lg:table-cell",
      cell: (f) => <span className="text-xs text-orange-600 dark:text-orange-400">{reminderText(f.reminder_count)}</span>,
      sortValue: (f) => sortableNumber(f.reminder_count),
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
              <Button variant="ghost" size="sm" onClick={() => setPayFee(f)} title="Zahlung erfassen">
                <Check /> <span className="sr-only 2xl:not-sr-only">Bezahlt</span>
              </Button>
              <Button variant="ghost" size="sm" onClick={() => void waiveOne(f)} title="Beitrag erlassen">
                <XCircle /> <span className="sr-only 2xl:not-sr-only">Erlassen</span>
              </Button>
            </>
          )}
          {canReset(f) && (
            <Button variant="ghost" size="sm" onClick={() => setResetFee(f)} title="Wieder auf offen setzen">
              <RotateCcw /> <span className="sr-only 2xl:not-sr-only">Zurücksetzen</span>
            </Button>
          )}
          <Button
            variant="ghost"
            size="icon"
            className="text-destructive hover:text-destructive"
            aria-label={`Beitrag von ${f.member_name} löschen`}
            onClick={() => void deleteOne(f)}
          >
            <Trash2 />
          </Button>
        </div>
      ),
    },
  ];

  const selectionOfOpen = useMemo(
    () => ({
      selected: selection as ReadonlySet<string>,
      onChange: setSelection,
      // Ticking selects every loaded open item; unticking clears the whole selection.
      onHeadingChange: () => setSelection(allOpenSelected(fees, selection) ? new Set() : selectAllOpen(fees)),
    }),
    [selection, fees],
  );

  return (
    <>
      <PageHeader
        title={title}
        actions={
          <>
            <Button variant="outline" size="sm" onClick={() => setFeeRunOpen(true)} disabled={!clubId}>
              <Play /> <span className="hidden sm:inline">Beitragslauf starten</span>
            </Button>
            <Button variant="outline" size="sm" onClick={() => setStatementOpen(true)} disabled={!clubId}>
              <FileUp /> <span className="hidden sm:inline">Kontoauszug importieren</span>
            </Button>
            <Button
              size="sm"
              onClick={() => {
                setCreateCheck(null);
                create.clearError();
                setCreateOpen(true);
              }}
            >
              <Plus /> <span className="hidden sm:inline">Neue Kategorie</span>
            </Button>
          </>
        }
      />
      <div className="flex flex-col gap-6 p-6">
        {loaded.error && <InlineNotice title="Die Beiträge konnten nicht geladen werden." error={loaded.error} onRetry={loaded.reload} />}
        <div className="grid gap-4 md:grid-cols-3">
          <StatCard
            title="Offene Beiträge"
            value={loaded.data ? formatEuro(sumByStatus(fees, "open")) : "–"}
            icon={AlertTriangle}
            loading={loaded.loading && !loaded.data}
          />
          <StatCard
            title="Bezahlte Beiträge"
            value={loaded.data ? formatEuro(sumByStatus(fees, "paid")) : "–"}
            icon={CheckCircle}
            loading={loaded.loading && !loaded.data}
          />
          <StatCard title="Beitragskategorien" value={loaded.data ? categories.length : "–"} icon={Wallet} loading={loaded.loading && !loaded.data} />
        </div>

        <section className="flex flex-col gap-3" aria-labelledby="categories-heading">
          <h2 id="categories-heading" className="text-lg font-semibold">
            Beitragskategorien
          </h2>
          <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
            {categories.map((c) => (
              <Card key={c.id} className="flex flex-col gap-3 p-4" data-testid="fee-category">
                <div className="flex items-start justify-between gap-3">
                  <div className="min-w-0">
                    <p className="break-words font-medium">{c.name}</p>
                    <p className="text-sm text-muted-foreground">
                      {intervalLabel(c.interval)}
                      {ageRangeText(c.age_from, c.age_to)}
                    </p>
                  </div>
                  <p className="shrink-0 text-xl font-bold tabular-nums">{formatEuro(c.amount)}</p>
                </div>
                <div className="flex justify-end gap-1">
                  <Button variant="ghost" size="sm" onClick={() => openEdit(c)} aria-label={`${c.name} bearbeiten`}>
                    <Pencil /> Bearbeiten
                  </Button>
                  <Button
                    variant="ghost"
                    size="sm"
                    className="text-destructive hover:text-destructive"
                    onClick={() => void retireCategory(c)}
                    aria-label={`${c.name} löschen`}
                  >
                    <Trash2 /> Löschen
                  </Button>
                </div>
              </Card>
            ))}
          </div>
        </section>

        <FeeRunsCard runs={loaded.data?.runs ?? []} onChanged={loaded.reload} />
        {clubId && <BankStatementsCard clubId={clubId} version={statementsVersion} />}

        <section className="flex flex-col gap-3" aria-labelledby="fees-heading">
          <div className="flex flex-wrap items-center gap-2">
            <h2 id="fees-heading" className="mr-auto text-lg font-semibold">
              {loaded.data ? `Beiträge (${fees.length})` : "Beiträge"}
            </h2>
            {selectedCount > 0 && (
              <>
                <span className="text-sm text-muted-foreground" data-testid="selected-count">
                  {selectedCount} ausgewählt
                </span>
                <Button variant="outline" size="sm" onClick={() => void sendReminders()} disabled={remind.busy || bulkBusy}>
                  <Bell /> Mahnen
                </Button>
                <Button variant="outline" size="sm" onClick={() => void payAll()} disabled={remind.busy || bulkBusy}>
                  <CheckCircle /> Bezahlt
                </Button>
              </>
            )}
            <div className="relative w-56">
              <Search className="absolute left-2 top-2.5 h-4 w-4 text-muted-foreground" />
              <Input
                aria-label="Beiträge suchen"
                className="h-9 pl-8"
                placeholder="Name oder Mitgliedsnr."
                value={searchInput}
                onChange={(e) => setSearchInput(e.target.value)}
              />
            </div>
            <div className="w-44">
              <Select
                aria-label="Kategorie"
                className="h-9"
                options={[{ value: "", label: "Alle Kategorien" }, ...categories.map((c) => ({ value: c.id, label: c.name }))]}
                value={categoryFilter}
                onChange={(e) => setCategoryFilter(e.target.value)}
              />
            </div>
            <div className="w-28">
              <Input
                aria-label="Jahr"
                className="h-9"
                type="number"
                placeholder="Jahr"
                value={yearFilter}
                onChange={(e) => setYearFilter(e.target.value)}
              />
            </div>
            <div className="w-40">
              <Select
                aria-label="Status"
                className="h-9"
                options={STATUS_FILTERS}
                value={statusFilter}
                onChange={(e) => setStatusFilter(e.target.value)}
              />
            </div>
          </div>
          <DataTable
            rows={fees}
            columns={columns}
            rowId={(f) => f.id}
            selection={selectionOfOpen}
            selectable={isSelectable}
            rowLabel={(f) => `${f.member_name} ${f.category_name}`}
            emptyText={emptyFeesText(statusFilter)}
            loading={loaded.loading}
            failed={!!loaded.error && !loaded.data}
            className="max-h-[36rem]"
            data-testid="fee-table"
          />
        </section>
      </div>

      <FormDialog
        open={createOpen}
        onOpenChange={setCreateOpen}
        title="Neue Beitragskategorie"
        error={createCheck ?? create.error}
        busy={create.busy}
        submitLabel="Erstellen"
        busyLabel="Wird erstellt..."
        submitDisabled={createForm.name.trim() === "" || createForm.amount.trim() === ""}
        onSubmit={() => void submitCreate()}
      >
        <CategoryFields form={createForm} onChange={setCreateForm} />
      </FormDialog>

      <FormDialog
        open={editId !== null}
        onOpenChange={(open) => !open && setEditId(null)}
        title="Kategorie bearbeiten"
        error={editCheck ?? edit.error}
        busy={edit.busy}
        submitLabel="Speichern"
        busyLabel="Wird gespeichert..."
        submitDisabled={editForm.name.trim() === "" || editForm.amount.trim() === ""}
        onSubmit={() => void submitEdit()}
      >
        <CategoryFields form={editForm} onChange={setEditForm} />
      </FormDialog>

      {clubId && feeRunOpen && (
        <FeeRunDialog
          onOpenChange={setFeeRunOpen}
          clubId={clubId}
          categories={categories}
          onDone={(result) => {
            setFeeRunOpen(false);
            window.alert(feeRunMessage(result));
            void loaded.reload();
          }}
        />
      )}
      {clubId && statementOpen && (
        <BankStatementDialog
          clubId={clubId}
          onClose={() => setStatementOpen(false)}
          onDone={(message) => {
            setStatementOpen(false);
            setStatementsVersion((v) => v + 1);
            window.alert(message);
            void loaded.reload();
          }}
        />
      )}
      {payFee && (
        <PaymentDialog
          key={payFee.id}
          fee={payFee}
          onClose={() => setPayFee(null)}
          onDone={() => {
            setPayFee(null);
            void loaded.reload();
          }}
        />
      )}
      {resetFee && (
        <ResetDialog
          key={resetFee.id}
          fee={resetFee}
          onClose={() => setResetFee(null)}
          onDone={(message) => {
            setResetFee(null);
            window.alert(message);
            void loaded.reload();
          }}
        />
      )}
    </>
  );
}
