import { Download, FileDown, Mail, Phone, Plus, Search, Trash2, Upload, UserX, Users } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { listGroups } from "../../api/groups";
import { getMemberFeeCategories } from "../../api/fees";
import {
  anonymizeMembers,
  exportMembersFile,
  importMembersFile,
  listMembersDueForErasure,
  previewMembersImport,
  type ImportMode,
  type ImportPreview,
  type Member,
} from "../../api/members";
import { exportMemberListPdf } from "../../api/reports";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { DataTable, type Column } from "../../components/ui/data-table";
import { EmptyState } from "../../components/ui/empty-state";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Select } from "../../components/ui/select";
import { useLoad } from "../../hooks/useLoad";
import { openFileDialog, saveFileDialog } from "../../lib/dialogs";
import { errorBoxText, explainError } from "../../lib/errors";
import { formatDate } from "../../lib/format";
import { roleLabel, statusLabel } from "../../lib/labels";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { AssignFeeCategoryButton } from "../finances/AssignFeeCategoryDialog";
import { createMember, deleteMember, fetchMembers, updateMember, useMemberStore } from "../../store/memberStore";
import { inform } from "../../store/notices";
import { useNavigate } from "react-router-dom";
import { BulkToolbar } from "./bulkActions";
import { ErasureDialog } from "./ErasureDialog";
import { MandateReferencesAction } from "./MandateReferencesDialog";
import { ImportPreviewDialog } from "./ImportPreviewDialog";
import { DeleteMemberDialog } from "./DeleteMemberDialog";
import { ExportScopeDialog } from "./ExportScopeDialog";
import { MemberForm } from "./MemberForm";
import {
  STATUS_FILTERS,
  bulkErasureQuestion,
  erasureDueText,
  fullName,
  importReport,
  memberFilter,
  memberStatusVariant,
} from "./memberLogic";

export const IMPORT_FILTERS = [
  { name: "Tabellen", extensions: ["csv", "xlsx", "xls", "ods"] },
  { name: "CSV", extensions: ["csv"] },
  { name: "Excel", extensions: ["xlsx", "xls"] },
  { name: "OpenDocument", extensions: ["ods"] },
];

const EXPORT_FORMATS = [
  { label: "Excel (.xlsx)", filter: { name: "Excel", extensions: ["xlsx"] }, file: "mitglieder.xlsx" },
  { label: "CSV (.csv)", filter: { name: "CSV", extensions: ["csv"] }, file: "mitglieder.csv" },
  { label: "OpenDocument (.ods)", filter: { name: "OpenDocument", extensions: ["ods"] }, file: "mitglieder.ods" },
];

const showMessage = (text: string) => window.alert(text);

/** A file dialog that fails (for example in browser mode without a screen) says so. */
async function chooseFile<T>(dialog: () => Promise<T>): Promise<T | null> {
  try {
    return await dialog();
  } catch (e) {
    showMessage(errorBoxText("Fehler: ", explainError(e, "openFile")));
    return null;
  }
}

export default function MembersPage() {
  const clubId = useAppState((s) => s.currentClubId);
  if (!clubId) return null;
  return <MemberList key={clubId} clubId={clubId} />;
}

function MemberList({ clubId }: { clubId: string }) {
  const title = useRouteTitle();
  const storeClub = useMemberStore((s) => s.clubId);
  const members = useMemberStore((s) => s.members);
  const storeLoading = useMemberStore((s) => s.loading);
  const loadError = useMemberStore((s) => s.error);
  const loading = storeLoading || storeClub !== clubId;
  const groups = useLoad(clubId, () => listGroups(clubId), "list_groups");
  const feeCategories = useLoad(clubId, () => getMemberFeeCategories(clubId), "get_member_fee_categories");
  const dueForErasure = useLoad(clubId, () => listMembersDueForErasure(clubId), "list_members_due_for_erasure");
  const [erasingDue, setErasingDue] = useState(false);

  const [search, setSearch] = useState("");
  const [status, setStatus] = useState("all");
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [importing, setImporting] = useState(false);
  const [pendingImport, setPendingImport] = useState<{ path: string; preview: ImportPreview } | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Member | null>(null);
  const [toDelete, setToDelete] = useState<Member | null>(null);
  const navigate = useNavigate();
  // The rows as the table shows them (filter, search, sort), for "export what I see".
  const shownRows = useRef<readonly Member[]>([]);
  const onShownRowsChange = useCallback((rows: readonly Member[]) => {
    shownRows.current = rows;
  }, []);
  const [scopeFor, setScopeFor] = useState<{ label: string; run: (ids: string[] | undefined) => void } | null>(null);

  useEffect(() => {
    void fetchMembers(clubId);
  }, [clubId]);

  const clubMembers = storeClub === clubId ? members : NO_MEMBERS;
  const filter = useMemo(() => memberFilter(status, search), [status, search]);
  const shownCount = useMemo(() => clubMembers.filter(filter).length, [clubMembers, filter]);
  const categories = useMemo(() => feeCategories.data ?? {}, [feeCategories.data]);
  const selectedMembers = useMemo(() => clubMembers.filter((m) => selected.has(m.id)), [clubMembers, selected]);

  const openForm = (m: Member | null) => {
    setEditing(m);
    setFormOpen(true);
  };

  // The file is read twice, once for the preview and once for the import the user then chooses;
  // nothing is stored before that choice.
  const runImport = async () => {
    const path = await chooseFile(() => openFileDialog({ filters: IMPORT_FILTERS }));
    if (!path) return;
    setImporting(true);
    try {
      setPendingImport({ path, preview: await previewMembersImport(clubId, path) });
    } catch (e) {
      showMessage(errorBoxText("Import fehlgeschlagen: ", explainError(e, "import")));
      setImporting(false);
    }
  };

  const finishImport = async (mode: ImportMode | null, confirmedRows: number[] = []) => {
    const pending = pendingImport;
    setPendingImport(null);
    if (!pending || !mode) {
      setImporting(false);
      return;
    }
    try {
      const result = await importMembersFile(clubId, pending.path, mode, confirmedRows);
      await fetchMembers(clubId);
      showMessage(importReport(result));
    } catch (e) {
      showMessage(errorBoxText("Import fehlgeschlagen: ", explainError(e, "import")));
    } finally {
      setImporting(false);
    }
  };

  const eraseDue = async () => {
    const ids = (dueForErasure.data ?? []).map((m) => m.id);
    try {
      showMessage(await anonymizeMembers(ids));
    } catch (e) {
      showMessage(errorBoxText("Fehler: ", explainError(e, "save")));
    }
    await Promise.all([fetchMembers(clubId), dueForErasure.reload()]);
  };

  const runExport = async (format: (typeof EXPORT_FORMATS)[number], ids: string[] | undefined) => {
    const path = await chooseFile(() => saveFileDialog({ filters: [format.filter], defaultPath: format.file }));
    if (!path) return;
    try {
      await exportMembersFile(clubId, path, ids);
      showMessage("Export erfolgreich!");
    } catch (e) {
      showMessage(errorBoxText("Export fehlgeschlagen: ", explainError(e, "export")));
    }
  };

  const runPdf = async (ids: string[] | undefined) => {
    const path = await chooseFile(() =>
      saveFileDialog({ filters: [{ name: "PDF", extensions: ["pdf"] }], defaultPath: "mitgliederliste.pdf" }),
    );
    if (!path) return;
    try {
      await exportMemberListPdf(clubId, path, ids);
      showMessage("PDF-Mitgliederliste wurde erstellt!");
    } catch (e) {
      showMessage(errorBoxText("Fehler: ", explainError(e, "export")));
    }
  };

  // Failures stay in the dialog (useAction there); only a success closes it.
  const confirmDelete = async (m: Member, confirmName?: string) => {
    await deleteMember(m.id, confirmName);
    setSelected((s) => {
      const next = new Set(s);
      next.delete(m.id);
      return next;
    });
    inform(`${fullName(m)} wurde gelöscht.`);
  };

  const setExit = async (m: Member, exitDate: string) => {
    await updateMember(m.id, { status: "exited", exit_date: exitDate });
    inform(`${fullName(m)} ist jetzt als ausgetreten zum ${formatDate(exitDate)} eingetragen.`);
    await dueForErasure.reload();
  };

  const columns = useMemo<Column<Member>[]>(
    () => [
      {
        id: "last_name",
        header: "Name",
        sortValue: (m) => m.last_name,
        cell: (m) => (
          <div className="min-w-0">
            <div className="truncate font-medium" title={`${m.last_name}, ${m.first_name}`}>
              {`${m.last_name}, ${m.first_name}`}
            </div>
            {m.member_number && (
              <div className="truncate text-xs text-muted-foreground" title={`Nr. ${m.member_number}`}>
                Nr. {m.member_number}
              </div>
            )}
          </div>
        ),
      },
      {
        id: "contact",
        header: "Kontakt",
        className: "hidden lg:table-cell",
        width: "15rem",
        cell: (m) => (
          <div className="flex min-w-0 flex-col gap-0.5 text-sm">
            {m.email && (
              <span className="flex min-w-0 items-center gap-1.5" title={m.email}>
                <Mail className="h-3.5 w-3.5 shrink-0 text-muted-foreground" aria-hidden="true" />
                <span className="truncate">{m.email}</span>
              </span>
            )}
            {m.phone && (
              <span className="flex min-w-0 items-center gap-1.5" title={m.phone}>
                <Phone className="h-3.5 w-3.5 shrink-0 text-muted-foreground" aria-hidden="true" />
                <span className="truncate">{m.phone}</span>
              </span>
            )}
          </div>
        ),
      },
      {
        id: "status",
        header: "Status",
        sortValue: (m) => m.status,
        width: "7.5rem",
        cell: (m) => <Badge variant={memberStatusVariant(m.status)}>{statusLabel(m.status)}</Badge>,
      },
      {
        id: "role",
        header: "Rolle",
        sortValue: (m) => m.role,
        width: "8.5rem",
        cell: (m) => (
          <div className="truncate" title={roleLabel(m.role)}>
            {roleLabel(m.role)}
          </div>
        ),
      },
      {
        id: "join_date",
        header: "Eintritt",
        className: "hidden xl:table-cell whitespace-nowrap",
        width: "7rem",
        sortValue: (m) => m.join_date,
        cell: (m) => formatDate(m.join_date),
      },
      {
        id: "fee",
        header: "Beitrag",
        // From 1536 px only: at 1280 px it pushed the actions out of the table.
        className: "hidden 2xl:table-cell",
        width: "10rem",
        cell: (m) => (
          <div className="truncate" title={categories[m.id] ?? undefined}>
            {categories[m.id] ?? "–"}
          </div>
        ),
      },
      {
        id: "actions",
        header: "Aktionen",
        className: "text-right whitespace-nowrap",
        width: "9.5rem",
        ownClicks: true,
        cell: (m) => (
          <div className="flex justify-end gap-1">
            <Button variant="ghost" size="sm" onClick={() => openForm(m)}>
              Bearbeiten
            </Button>
            <Button
              variant="ghost"
              size="icon"
              className="text-destructive hover:text-destructive"
              aria-label={`${fullName(m)} löschen`}
              onClick={() => setToDelete(m)}
            >
              <Trash2 />
            </Button>
          </div>
        ),
      },
    ],
    [categories],
  );

  const form = (
    <MemberForm
      open={formOpen}
      onOpenChange={setFormOpen}
      clubId={clubId}
      member={editing}
      create={createMember}
      update={updateMember}
    />
  );
  const deleteDialog = (
    <DeleteMemberDialog
      member={toDelete}
      onOpenChange={(open) => !open && setToDelete(null)}
      onDelete={confirmDelete}
      onSetExit={setExit}
      onErase={(m) => navigate(`/members/${m.id}`)}
    />
  );

  const allGroups = groups.data ?? [];
  const actions = (
    <>
      <Button variant="outline" size="sm" disabled={importing} onClick={() => void runImport()} aria-label="Importieren" title="Importieren">
        <Upload aria-hidden="true" />
        <span className="hidden lg:inline">Importieren</span>
      </Button>
      <ExportMenu onChoose={(f) => setScopeFor({ label: f.label, run: (ids) => void runExport(f, ids) })} />
      <Button
        variant="outline"
        size="sm"
        onClick={() => setScopeFor({ label: "PDF-Mitgliederliste", run: (ids) => void runPdf(ids) })}
        aria-label="PDF Export"
        title="PDF Export"
      >
        <FileDown aria-hidden="true" />
        <span className="hidden lg:inline">PDF Export</span>
      </Button>
      <Button size="sm" onClick={() => openForm(null)}>
        <Plus aria-hidden="true" />
        Neues Mitglied
      </Button>
    </>
  );

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <PageHeader title={title} actions={actions} />
      <div className="flex min-h-0 flex-1 flex-col gap-3 p-4 md:p-6">
        {loadError && (
          <InlineNotice title="Die Mitglieder konnten nicht geladen werden." error={loadError} />
        )}
        {groups.error && <InlineNotice title="Die Gruppen konnten nicht geladen werden." error={groups.error} />}
        {feeCategories.error && (
          <InlineNotice title="Die Beitragsarten der Mitglieder konnten nicht geladen werden." error={feeCategories.error} />
        )}
        {dueForErasure.error && (
          <InlineNotice title="Die zur Löschung fälligen Mitglieder konnten nicht geladen werden." error={dueForErasure.error} />
        )}
        {(dueForErasure.data ?? []).length > 0 && (
          <div
            className="flex flex-wrap items-center gap-x-3 gap-y-2 rounded-md border border-amber-500/40 bg-amber-500/5 px-3 py-2 text-sm"
            data-testid="erasure-due"
          >
            <UserX className="h-4 w-4 shrink-0 text-amber-700 dark:text-amber-400" aria-hidden="true" />
            <span className="min-w-0 flex-1">{erasureDueText(dueForErasure.data!.length)}</span>
            <Button variant="outline" size="sm" onClick={() => setErasingDue(true)}>
              Daten löschen…
            </Button>
            {dueForErasure.data!.some((m) => m.exit_date_note) && (
              <ul className="basis-full list-disc pl-7 text-xs text-muted-foreground" data-testid="erasure-date-notes">
                {dueForErasure.data!
                  .filter((m) => m.exit_date_note)
                  .map((m) => (
                    <li key={m.id}>{`${m.first_name} ${m.last_name}: ${m.exit_date_note}`}</li>
                  ))}
              </ul>
            )}
          </div>
        )}
        {!loading && !loadError && members.length === 0 ? (
          <EmptyState
            icon={Users}
            title="Noch keine Mitglieder"
            description="Legen Sie Ihr erstes Mitglied an oder importieren Sie eine Datei (CSV, Excel, ODS)."
            action={
              <>
                <Button variant="outline" disabled={importing} onClick={() => void runImport()}>
                  <Upload aria-hidden="true" />
                  Datei importieren
                </Button>
                <Button onClick={() => openForm(null)}>
                  <Plus aria-hidden="true" />
                  Mitglied anlegen
                </Button>
              </>
            }
          />
        ) : (
          <>
            {selected.size > 0 && (
              <BulkToolbar
                ctx={{ clubId, members: selectedMembers, groups: allGroups }}
                onChanged={async (cleared) => {
                  if (cleared) setSelected(new Set());
                  await Promise.all([fetchMembers(clubId), dueForErasure.reload()]);
                }}
                onClear={() => setSelected(new Set())}
                extra={
                  <>
                    <AssignFeeCategoryButton
                      clubId={clubId}
                      memberIds={[...selected]}
                      onDone={(message) => {
                        inform(message);
                        setSelected(new Set());
                        void fetchMembers(clubId);
                      }}
                    />
                    <MandateReferencesAction
                      clubId={clubId}
                      memberIds={[...selected]}
                      onDone={() => {
                        setSelected(new Set());
                        void fetchMembers(clubId);
                      }}
                    />
                  </>
                }
              />
            )}
            <div className="flex flex-wrap items-center gap-2">
              <div className="relative min-w-[12rem] flex-1">
                <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" aria-hidden="true" />
                <Input
                  type="search"
                  aria-label="Mitglieder suchen"
                  placeholder="Mitglieder suchen..."
                  className="pl-9"
                  value={search}
                  onChange={(e) => setSearch(e.target.value)}
                />
              </div>
              <div className="w-full sm:w-44">
                <Select aria-label="Status" value={status} onChange={(e) => setStatus(e.target.value)} options={STATUS_FILTERS} />
              </div>
            </div>
            <DataTable
              rows={clubMembers}
              filter={filter}
              columns={columns}
              rowId={memberId}
              rowLabel={fullName}
              initialSort={{ column: "last_name", direction: "asc" }}
              selection={{ selected, onChange: setSelected }}
              onRowClick={(m) => navigate(`/members/${m.id}`)}
              onShownRowsChange={onShownRowsChange}
              emptyText="Keine Mitglieder gefunden."
              loading={loading}
              className="min-h-[12rem] flex-1"
              data-testid="member-table"
            />
            <p className="text-sm text-muted-foreground" data-testid="member-count">
              {shownCount} von {clubMembers.length} Mitgliedern
            </p>
          </>
        )}
      </div>
      {form}
      {deleteDialog}
      <ExportScopeDialog
        what={scopeFor?.label ?? ""}
        open={scopeFor !== null}
        shown={shownCount}
        total={clubMembers.length}
        filtered={search.trim() !== "" || status !== "all"}
        onOpenChange={(o) => !o && setScopeFor(null)}
        onChoose={(shownOnly) => {
          const job = scopeFor;
          setScopeFor(null);
          job?.run(shownOnly ? shownRows.current.map((m) => m.id) : undefined);
        }}
      />
      <ImportPreviewDialog
        preview={pendingImport?.preview ?? null}
        fileName={pendingImport ? fileNameOf(pendingImport.path) : ""}
        onChoose={(mode, confirmedRows) => void finishImport(mode, confirmedRows)}
        onCancel={() => void finishImport(null)}
      />
      <ErasureDialog
        open={erasingDue}
        onOpenChange={setErasingDue}
        title="Personenbezogene Daten ausgetretener Mitglieder löschen?"
        description={bulkErasureQuestion(dueForErasure.data ?? [])}
        onConfirm={() => void eraseDue()}
      />
    </div>
  );
}

const fileNameOf = (path: string) => path.split(/[\\/]/).pop() ?? path;

const memberId = (m: Member) => m.id;
const NO_MEMBERS: Member[] = [];

/** "Exportieren" opens its menu when pointed at (and on click, for keyboard and touch). */
function ExportMenu({ onChoose }: { onChoose: (format: (typeof EXPORT_FORMATS)[number]) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <div
      className="relative"
      onMouseEnter={() => setOpen(true)}
      onMouseLeave={() => setOpen(false)}
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setOpen(false);
      }}
    >
      <Button
        variant="outline"
        size="sm"
        aria-label="Exportieren"
        title="Exportieren"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <Download aria-hidden="true" />
        <span className="hidden lg:inline">Exportieren</span>
      </Button>
      {open && (
        <div role="menu" className="absolute right-0 top-full z-20 min-w-[12rem] pt-1">
          <div className="rounded-md border bg-popover p-1 shadow-md">
            {EXPORT_FORMATS.map((f) => (
              <button
                key={f.file}
                type="button"
                role="menuitem"
                className="block w-full rounded px-3 py-2 text-left text-sm hover:bg-accent focus:bg-accent focus:outline-none"
                onClick={() => {
                  setOpen(false);
                  onChoose(f);
                }}
              >
                {f.label}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
