import { ArrowLeft, Pencil, Trash2, UserPlus, Users } from "lucide-react";
import { useState } from "react";
import { useNavigate, useParams } from "react-router-dom";
import { deleteGroup, getGroup, getGroupMembers, removeMemberFromGroup, type GroupMember } from "../../api/groups";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";
import { DataTable } from "../../components/ui/data-table";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { FullSpinner } from "../../components/ui/spinner";
import { StatCard } from "../../components/ui/stat-card";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { errorBoxText, type ExplainedError } from "../../lib/errors";
import { AddMembersDialog } from "./AddMembersDialog";
import { groupMemberColumns } from "./groupMemberColumns";
import { EditGroupDialog } from "./EditGroupDialog";

const failed = (error: ExplainedError) => window.alert(errorBoxText("Fehler: ", error));

export default function GroupPage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const group = useLoad(id, () => getGroup(id), "get_group");
  const members = useLoad(id, () => getGroupMembers(id), "get_group_members");
  const [editOpen, setEditOpen] = useState(false);
  const [addOpen, setAddOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const removeAction = useAction(removeMemberFromGroup, "groupMembership");
  const deleteAction = useAction(deleteGroup, "deleteGroup");
  const [toRemove, setToRemove] = useState<GroupMember | null>(null);
  const g = group.data;
  const list = members.data ?? [];

  const reload = () => Promise.all([group.reload(), members.reload()]);

  // Failures go to a message box: the question that led to them has closed.
  const remove = async (m: GroupMember) => {
    const done = await removeAction.run(id, m.id);
    if (!done.ok) failed(done.error);
    await reload();
  };

  const openAdd = () => setAddOpen(true);

  const doDelete = async () => {
    const done = await deleteAction.run(id);
    if (done.ok) navigate("/groups");
    else failed(done.error);
  };

  if (!g) {
    return (
      <>
        <PageHeader title="Gruppe" />
        {group.error ? (
          <div className="p-6">
            <InlineNotice title="Die Gruppe konnte nicht geladen werden." error={group.error} />
          </div>
        ) : (
          <FullSpinner />
        )}
      </>
    );
  }

  const columns = groupMemberColumns(setToRemove);

  const active = list.filter((m) => m.status === "active").length;
  const memberIds = list.map((m) => m.id);

  return (
    <>
      <PageHeader
        title={g.name}
        actions={
          <>
            <Button variant="outline" size="sm" onClick={() => setEditOpen(true)}>
              <Pencil aria-hidden="true" />
              Bearbeiten
            </Button>
            <Button variant="outline" size="sm" className="text-destructive hover:text-destructive" onClick={() => setConfirming(true)}>
              <Trash2 aria-hidden="true" />
              Löschen
            </Button>
            <Button variant="outline" size="sm" onClick={() => navigate("/groups")}>
              <ArrowLeft aria-hidden="true" />
              Zurück
            </Button>
          </>
        }
      />
      <div className="mx-auto flex w-full max-w-[56rem] flex-col gap-4 p-4 md:p-6">
        {members.error && <InlineNotice title="Die Mitglieder der Gruppe konnten nicht geladen werden." error={members.error} />}
        {/* The description gets two columns' width: in a third of a narrow window a long German
            word such as "Fußballabteilung" would be broken in the middle. */}
        <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-4">
          <StatCard title="Mitglieder" value={list.length} icon={Users} loading={members.loading && !members.data} />
          <StatCard title="Aktiv" value={active} icon={Users} loading={members.loading && !members.data} />
          <Card className="flex items-start gap-3 p-4 sm:col-span-2" data-testid="group-description">
            {g.color && (
              <span className="mt-0.5 h-6 w-6 shrink-0 rounded-full" style={{ backgroundColor: g.color }} data-testid="group-dot" />
            )}
            <div className="min-w-0">
              <p className="text-sm text-muted-foreground">Beschreibung</p>
              <p className="whitespace-pre-line break-words text-sm">{g.description || "Keine Beschreibung"}</p>
            </div>
          </Card>
        </div>
        <Card>
          <CardHeader className="flex-row items-center justify-between gap-2 pb-3">
            <CardTitle className="text-base">Mitglieder ({list.length})</CardTitle>
            <Button variant="outline" size="sm" onClick={openAdd}>
              <UserPlus aria-hidden="true" />
              Hinzufügen
            </Button>
          </CardHeader>
          <CardContent>
            {list.length === 0 && !members.loading ? (
              <p className="text-sm text-muted-foreground">Keine Mitglieder in dieser Gruppe.</p>
            ) : (
              <DataTable
                rows={list}
                columns={columns}
                rowId={(m) => m.id}
                emptyText="Keine Mitglieder in dieser Gruppe."
                loading={members.loading}
                className="max-h-[60vh]"
                data-testid="group-members"
              />
            )}
          </CardContent>
        </Card>
      </div>

      <AddMembersDialog open={addOpen} onOpenChange={setAddOpen} group={g} excludeIds={memberIds} onAdded={reload} />

      <ConfirmDialog
        open={toRemove !== null}
        onOpenChange={(o) => !o && setToRemove(null)}
        title="Aus der Gruppe entfernen?"
        description={toRemove ? `${toRemove.first_name} ${toRemove.last_name} aus der Gruppe „${g.name}“ entfernen? Das Mitglied selbst bleibt erhalten.` : ""}
        confirmLabel="Entfernen"
        onConfirm={() => {
          if (toRemove) void remove(toRemove);
        }}
      />

      <EditGroupDialog open={editOpen} onOpenChange={setEditOpen} group={g} onSaved={(changed) => group.setData(() => changed)} />

      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title="Gruppe löschen"
        description="Die Gruppe und alle Zuordnungen werden unwiderruflich gelöscht. Mitglieder bleiben erhalten."
        confirmLabel="Löschen"
        variant="destructive"
        onConfirm={() => void doDelete()}
      />
    </>
  );
}

