import { Plus, Upload, Users } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { useNavigate } from "react-router-dom";
import { getMemberFeeCategories } from "../../api/fees";
import { listGroups } from "../../api/groups";
import { createMember, listMembersDueForErasure, updateMember, type Member } from "../../api/members";
import { deleteMember as removeMember } from "../../api/members";
import { Button } from "../../components/ui/button";
import { DataTable } from "../../components/ui/data-table";
import { EmptyState } from "../../components/ui/empty-state";
import { SearchField } from "../../components/ui/search-field";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Pager } from "../../components/ui/pager";
import { Select } from "../../components/ui/select";
import { useLoad } from "../../hooks/useLoad";
import { formatCount, formatDate } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { inform } from "../../store/notices";
import { DeleteMemberDialog } from "./DeleteMemberDialog";
import { ErasureDueNotice } from "./ErasureDueNotice";
import { MemberFileActions } from "./memberFileActions";
import { useMemberColumns } from "./memberColumns";
import { useMemberImport } from "./memberImport";
import { MemberForm } from "./MemberForm";
import { STATUS_FILTERS, fullName } from "./memberLogic";
import { MemberSelection } from "./MemberSelection";
import { MEMBER_PAGE_SIZE, useMemberList } from "./useMemberList";

export default function MembersPage() {
  const clubId = useAppState((s) => s.currentClubId);
  if (!clubId) return null;
  return <MemberList key={clubId} clubId={clubId} />;
}

const memberId = (m: Member) => m.id;

function MemberList({ clubId }: { clubId: string }) {
  const title = useRouteTitle();
  const navigate = useNavigate();
  const list = useMemberList(clubId);
  const groups = useLoad(clubId, () => listGroups(clubId), "list_groups");
  const feeCategories = useLoad(clubId, () => getMemberFeeCategories(clubId), "get_member_fee_categories");
  const dueForErasure = useLoad(clubId, () => listMembersDueForErasure(clubId), "list_members_due_for_erasure");
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Member | null>(null);
  const [toDelete, setToDelete] = useState<Member | null>(null);

  const reloadList = list.reload;
  const reloadDue = dueForErasure.reload;
  const reloadAll = useCallback(async () => {
    await Promise.all([reloadList(), reloadDue()]);
  }, [reloadList, reloadDue]);
  const upload = useMemberImport(clubId, reloadList);

  const openForm = useCallback((m: Member | null) => {
    setEditing(m);
    setFormOpen(true);
  }, []);
  const categories = useMemo(() => feeCategories.data ?? {}, [feeCategories.data]);
  const columns = useMemberColumns(categories, openForm, setToDelete);
  // The table's props stay the same objects while only the search text changes.
  const { sort, setSort } = list;
  const serverSort = useMemo(() => ({ sort, onChange: setSort }), [sort, setSort]);
  const selection = useMemo(() => ({ selected, onChange: setSelected }), [selected]);
  const openMember = useCallback((m: Member) => navigate(`/members/${m.id}`), [navigate]);

  // Failures stay in the dialog (useAction there); only a success closes it.
  const confirmDelete = async (m: Member, confirmName?: string) => {
    await removeMember(m.id, confirmName);
    setSelected((s) => new Set([...s].filter((id) => id !== m.id)));
    inform(`${fullName(m)} wurde gelöscht.`);
    await reloadList();
  };
  const setExit = async (m: Member, exitDate: string) => {
    await updateMember(m.id, { status: "exited", exit_date: exitDate });
    inform(`${fullName(m)} ist jetzt als ausgetreten zum ${formatDate(exitDate)} eingetragen.`);
    await reloadAll();
  };
  const saved = async <T,>(result: Promise<T>) => {
    const value = await result;
    void reloadList();
    return value;
  };

  const clubEmpty = list.loaded && !list.error && list.clubTotal === 0;
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <PageHeader
        title={title}
        actions={
          <MemberFileActions
            clubId={clubId}
            list={list}
            importing={upload.importing}
            onImport={() => void upload.runImport()}
            onNew={() => openForm(null)}
          />
        }
      />
      <div className="flex min-h-0 flex-1 flex-col gap-3 p-4 md:p-6">
        {list.error && <InlineNotice title="Die Mitglieder konnten nicht geladen werden." error={list.error} />}
        {groups.error && <InlineNotice title="Die Gruppen konnten nicht geladen werden." error={groups.error} />}
        {feeCategories.error && (
          <InlineNotice title="Die Beitragsarten der Mitglieder konnten nicht geladen werden." error={feeCategories.error} />
        )}
        {dueForErasure.error && (
          <InlineNotice title="Die zur Löschung fälligen Mitglieder konnten nicht geladen werden." error={dueForErasure.error} />
        )}
        <ErasureDueNotice due={dueForErasure.data ?? []} onErased={reloadAll} />
        {clubEmpty ? (
          <EmptyState
            icon={Users}
            title="Noch keine Mitglieder"
            description="Legen Sie Ihr erstes Mitglied an oder importieren Sie eine Datei (CSV, Excel, ODS)."
            action={
              <>
                <Button variant="outline" disabled={upload.importing} onClick={() => void upload.runImport()}>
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
            <MemberSelection
              clubId={clubId}
              list={list}
              selected={selected}
              onSelect={setSelected}
              groups={groups.data ?? []}
              onChanged={async (cleared) => {
                if (cleared) setSelected(new Set());
                await reloadAll();
              }}
            />
            <div className="flex flex-wrap items-center gap-2">
              <SearchField label="Mitglieder suchen" placeholder="Mitglieder suchen..." value={list.search} onChange={list.setSearch} />
              <div className="w-full sm:w-44">
                <Select aria-label="Status" value={list.status} onChange={(e) => list.setStatus(e.target.value)} options={STATUS_FILTERS} />
              </div>
            </div>
            <DataTable
              // Another page or order starts at its top row.
              key={`${list.offset} ${list.sort.column} ${list.sort.direction}`}
              rows={list.rows}
              columns={columns}
              rowId={memberId}
              rowLabel={fullName}
              serverSort={serverSort}
              selection={selection}
              onRowClick={openMember}
              emptyText="Keine Mitglieder gefunden."
              // Placeholder rows only stand in for rows not yet there.
              loading={list.loading && list.rows.length === 0}
              failed={list.error !== null && list.rows.length === 0}
              className="min-h-[12rem] flex-1"
              data-testid="member-table"
            />
            <div className="flex flex-wrap items-center justify-between gap-2">
              <p className="text-sm text-muted-foreground" data-testid="member-count">
                {/* No "0 von 0" before the first answer: the count stands once it is known. */}
                {list.loaded ? `${formatCount(list.total)} von ${formatCount(list.clubTotal)} Mitgliedern` : ""}
              </p>
              <Pager offset={list.offset} pageSize={MEMBER_PAGE_SIZE} total={list.total} onOffsetChange={list.setOffset} />
            </div>
          </>
        )}
      </div>
      <MemberForm
        open={formOpen}
        onOpenChange={setFormOpen}
        clubId={clubId}
        member={editing}
        create={(m) => saved(createMember(m))}
        update={(id, data) => saved(updateMember(id, data))}
      />
      <DeleteMemberDialog
        member={toDelete}
        onOpenChange={(open) => !open && setToDelete(null)}
        onDelete={confirmDelete}
        onSetExit={setExit}
        onErase={(m) => navigate(`/members/${m.id}`)}
      />
      {upload.dialog}
    </div>
  );
}
